#pragma once

#include <string>
#include <vector>

class IVxlLayerGCExtension;

// The geocoding settings of the layer to index: the style name and the
// layer's GCFIELD entries (style field id to the feature class's field
// name), in their order.
class GeocodeSettings {
  public:
    void read(IVxlLayerGCExtension* extension);
    const std::string& getStyleName() const { return m_styleName; }
    // The name of the first entry whose id equals `id` byte for byte.
    bool findFieldName(const std::string& id, std::string& name) const;
    int getFieldCount() const { return static_cast<int>(m_ids.size()); }

    void setStyleName(const std::string& name) { m_styleName = name; }
    void addField(const std::string& id, const std::string& name) {
        m_ids.push_back(id);
        m_names.push_back(name);
    }

  private:
    std::string m_styleName;
    std::vector<std::string> m_names;
    std::vector<std::string> m_ids;
};
