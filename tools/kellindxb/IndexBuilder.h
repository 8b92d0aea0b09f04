#pragma once

#include <string>

class COruUString;
class GeocodeSettings;
class IndexStyle;
class IVxlDocument;
class IVxlLayer;
class LayerWorkspace;

// The index builder's run: finds the layer, opens its workspace, reads its
// style, writes the index definition (.xrf) and has the geocoding index
// service build the index file (.gci), with a progress line on standard
// output.
class IndexBuilder {
  public:
    IndexBuilder() = default;

    bool run(IVxlDocument* document, const COruUString& stylesDirectory,
             const COruUString& layerId);
    // True when `layer` is a feature-class layer of that id (letter case
    // ignored) with a geocoding extension, whose settings then fill
    // `settings`.
    static bool findLayer(IVxlLayer* layer, const COruUString& layerId, GeocodeSettings& settings);
    // Writes <index directory>/<base name>.xrf for the style (replacing the
    // old one whole) and keeps both file paths; the old definition is kept
    // in memory until the build is done (restoreDefinition).
    bool writeDefinition(LayerWorkspace& workspace, const IndexStyle& style,
                         const GeocodeSettings& settings, const std::string& featureClassName);

    // The definition text (CR LF line ends, every value escaped).
    static std::string definitionText(const std::string& indexFile, const IndexStyle& style,
                                      const std::string& featureClassName,
                                      const std::string& styleName);
    // The index files' base name: the feature class name with every ":"
    // replaced by ".infmx.", followed by the style name.
    static std::string baseName(const std::string& featureClassName, const std::string& styleName);

    // After a failed build: puts the definition that served the live index
    // back in place (nothing when there was none).
    void restoreDefinition();

    const std::string& getDefinitionPath() const { return m_definitionPath; }
    const std::string& getIndexFilePath() const { return m_indexFilePath; }

  private:
    std::string m_definitionPath;
    std::string m_indexFilePath;
    bool m_hadDefinition = false;
    std::string m_oldDefinition;
};
