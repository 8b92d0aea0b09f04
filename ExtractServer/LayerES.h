#pragma once

#include "COruUString.h"
#include "IOruExtractLayer.h"
#include "OruObjectImpl.h"

class COruSpatialQueryImpl;
class CVxlLayer;
class ExtractExtension;
class IOruFeatureClass;
class IOruExtractor;
class LayerDefPropertiesES;

enum { ORU_IID_LAYERES = 1001 };

// One featureclass layer of an extract: the service model's layer node and
// the feature class behind it, its EXTRACT extension and the extractor that
// writes its features. Extract decides whether the layer goes into the
// archive (layer list, visibility, scale), builds its query (the extent,
// the coordinate systems, clipping, the layer's own query and the request's
// query for it) and hands what the search finds to the extractor.
class LayerES : public TOruObject<IOruExtractLayer, ORU_IID_EXTRACTLAYER, ORU_IID_LAYERES>,
                public COruAllocated {
  public:
    LayerES() = default;
    ~LayerES() override;
    LayerES(const LayerES&) = delete;
    LayerES& operator=(const LayerES&) = delete;
    // A layer sharing the same feature class, extractor, node and extension.
    IOruObject* clone() const override;

    int parse(CVxlLayer* layer, IVxlLayer* element) override;
    COruUString& getName() override;
    int Extract(ZipOutput& output, PropertiesES* properties, COruUStringArray& files) override;
    COruUString& getId() override;
    const COruUString& getErrorText() override { return m_error; }

    // With a reference added, or null.
    CVxlLayer* getVxlLayer();
    IOruFeatureClass* getFeatureClass();
    ExtractExtension* getExtension();
    // The LAYER element of the layer's map configuration in the archive.
    const COruUString& getString() const { return m_text; }
    int isExtracted() const { return m_extracted; }

  private:
    int failWith(const char* key);
    int runSearches(ZipOutput& output, PropertiesES* properties, COruSpatialQueryImpl* query,
                    int firstDefFilter, bool orSearch, int featureLimit, COruUStringArray& files);

    IOruFeatureClass* m_featureClass = nullptr;
    IOruExtractor* m_extractor = nullptr;
    CVxlLayer* m_layer = nullptr;
    COruUString m_text;
    int m_extracted = 0;
    ExtractExtension* m_extension = nullptr;
    COruUString m_error;
    COruUString m_empty;
};
