#pragma once

#include <string>
#include <vector>

class GeocodeSettings;

// The indexes of a geocoding style as the index builder reads them: the
// INDEX elements of the style's first INDEXES element, each with the layer
// fields its FIELD ids map to.
class IndexStyle {
  public:
    struct Index {
        std::string name, seqNumber, hash, duplicate;
        std::vector<std::string> fields; // the feature class's field names
    };

    explicit IndexStyle(const std::string& stylesDirectory) : m_directory(stylesDirectory) {}

    // Reads <styles directory>/<style name>.stl; false with a message when
    // it cannot be used.
    bool read(const GeocodeSettings& settings);
    int getIndexCount() const { return static_cast<int>(m_indexes.size()); }
    // Null outside 0 .. count - 1.
    const Index* getIndex(int i) const;
    const std::string& getPath() const { return m_path; }
    const std::string& getStyleName() const { return m_styleName; }

  private:
    std::string m_directory;
    std::string m_styleName;
    std::string m_path;
    std::vector<Index> m_indexes;
};
