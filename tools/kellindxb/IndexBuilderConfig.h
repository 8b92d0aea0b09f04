#pragma once

#include <string>

#include "COruUString.h"
#include "COruUStringArray.h"

// The index builder's configuration "kellindxb.cfg" (in the program's
// directory): the message catalogues it opens.
//
//   <KELLINDEXBUILDER>
//     <RESOURCES>
//       <RESOURCEBUNDLE name="kellindxb" path="../res" />
//     </RESOURCES>
//   </KELLINDEXBUILDER>
class IndexBuilderConfig {
  public:
    explicit IndexBuilderConfig(const COruUString& path) : m_path(path) {}

    // Reads the file; false when it cannot be read or its root is not
    // KELLINDEXBUILDER (a line on standard output says why). Without
    // catalogues it warns and succeeds.
    bool read();
    int getBundleCount() const { return m_names.getCount(); }
    // False outside 0 .. count - 1.
    bool getBundle(COruUString& name, COruUString& path, int i) const;
    const COruUString& getPath() const { return m_path; }

  private:
    COruUString m_path;
    COruUStringArray m_names;
    COruUStringArray m_paths;
};
