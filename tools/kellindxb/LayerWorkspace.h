#pragma once

#include <string>

class COruObjectList;
class IOruDataset;
class IOruFeatureClass;
class IVxlDataset;

// The workspace and dataset of the layer to index, opened from the map
// configuration's workspace elements, and the directory in which the
// layer's index files go.
//
// A shapefile workspace (SHAPEWORKSPACE: name, directory, geoindexdir,
// codepage) puts its index files into "geoindexdir", else into its
// "directory". An engine workspace (ZELWORKSPACE) must name its index
// directory ("geoindexdir"): no shared temporary directory is taken in its
// place. Its password comes, in this order, from a file that only its owner
// may read ("passwordfile"), from the "password" attribute (scrambled when
// "encrypted" is "true": an obfuscation, not a protection), or from the
// environment variable ZELPASSWORD.
class LayerWorkspace {
  public:
    LayerWorkspace() = default;
    ~LayerWorkspace();
    LayerWorkspace(const LayerWorkspace&) = delete;
    LayerWorkspace& operator=(const LayerWorkspace&) = delete;

    // Opens the dataset element's workspace (found by name in `workspaces`,
    // a list of IVxlWorkspace) and the dataset; false with a message when it
    // cannot.
    bool open(IVxlDataset* dataset, COruObjectList* workspaces);
    // The dataset's feature class with a reference, or null.
    IOruFeatureClass* getFeatureClass();
    const std::string& getIndexDirectory() const { return m_indexDirectory; }
    int getGeometryKind() const { return m_geometryKind; }

    // The password of an engine workspace element's attribute values (see
    // above); false with `error` set (a message key) when none can be had or
    // the password file may be read by others.
    static bool resolvePassword(const std::string& passwordFile, const std::string& password,
                                const std::string& encrypted, std::string& out, std::string& error);

  private:
    std::string m_indexDirectory;
    IOruDataset* m_pDataset = nullptr;
    int m_geometryKind = 0;
};
