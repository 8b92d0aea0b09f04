#pragma once

#include <vector>

#include "IOruRenderer.h"
#include "OruObjectImpl.h"

// The renderer object: draws each feature with its map symbols through the
// graphic, keeps the labelled features of the map, and at the end of the
// map hands them to the label engine, which places their labels and has
// their label symbols draw them.
class CRendererImpl : public TOruObject<IOruRenderer>, public COruAllocated {
  public:
    CRendererImpl() = default;
    ~CRendererImpl() override;
    CRendererImpl(const CRendererImpl&) = delete;
    CRendererImpl& operator=(const CRendererImpl&) = delete;

    void setExtent(double x, double y, double width, double height) override;
    void setLabelEngine(ILabelEngine* engine) override;
    void setGraphic(GIGraphic* graphic) override;
    GIGraphic* getGraphic() override;
    int drawImage(GImage* image, double x, double y, double width, double height, int mode,
                  bool transparent) override;
    void setFeatureType(int type) override { m_featureType = type; }
    int drawFeature(IOruRendererData* data) override;
    void flushFeatures() override {}
    int beginDraw() override;
    int endDraw() override;

    // The labelled features kept for the end of the map.
    int getLabelledCount() const { return int(m_labelled.size()); }

  private:
    void applyExtent();
    void dropLabelled();

    GIGraphic* m_graphic = nullptr;
    ILabelEngine* m_engine = nullptr;
    bool m_hasExtent = false;
    double m_x = 0.0, m_y = 0.0, m_width = 0.0, m_height = 0.0;
    int m_featureType = 0;
    std::vector<IOruRendererData*> m_labelled;
};
