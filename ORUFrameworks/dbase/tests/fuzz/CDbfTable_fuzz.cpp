// Opens arbitrary bytes as a .dbf and reads every record of it; each
// filtered walk is made again through the table's attribute index and must
// give the same records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "CDbfTable.h"
#include "COruVariant.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "oru_test_tempdir.h"

// Returning 0 means there was nothing to report; a disagreement between the two walks is reported
// by abort. The same path is written again for each input, so the files are removed at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = orutest::runDir("dbffuzz");
    const std::string path = dir + "/t.dbf";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The whole table, then filtered on each of its first fields by a
    // clause fitting the field's type.
    std::vector<std::string> wheres(1);
    // The first pass uses an empty clause and adds the others, so the size is read again on each
    // turn. A text field adds two clauses, which can take the list from 4 to 6; the w < 5 test
    // still limits the passes. When the first open fails, no clause is added and the loop ends.
    for (size_t w = 0; w < wheres.size() && w < 5; ++w) {
        CDbfTable table;
        table.setCodePage(COruUString("latin1"));
        if (table.open(COruUString(dir.c_str()), COruUString("t"), COruUString(""),
                       COruUString("#ALL#"), COruUString(wheres[w].c_str()), COruUString(""), false,
                       false) != 0)
            continue;
        if (w == 0) {
            if (TOruRef<IOruFieldCollection> fields{table.getFields()}) {
                for (int i = 0; i < fields->getFieldCount() && wheres.size() < 5; ++i) {
                    TOruRef<IOruField> f(fields->getField(i));
                    std::string name;
                    f->getName().toUTF8String(name);
                    switch (f->getType()) {
                    case IOruField::TYPE_TEXT:
                        wheres.push_back(name + " >= 'M' AND " + name + " LIKE '%A%'");
                        wheres.push_back(name + " = 'A' OR " + name + " < 'C'");
                        break;
                    case IOruField::TYPE_INTEGER:
                    case IOruField::TYPE_DOUBLE:
                        wheres.push_back(name + " > 0");
                        break;
                    case IOruField::TYPE_DATE:
                        wheres.push_back(name + " > '20000101'");
                        break;
                    case IOruField::TYPE_LOGICAL:
                        wheres.push_back(name + " = TRUE");
                        break;
                    default:
                        break;
                    }
                }
            }
        }
        TOruRef<COruVariantCollection> values(new COruVariantCollection(300));
        int n = 0;
        std::string records;
        // The cap keeps a large record count from taking up the run. Values are read for the sake
        // of reading them; only the record numbers are kept, in the order visited.
        for (int rc = table.top(); rc == 0 && n < 10000; rc = table.skip(), ++n) {
            table.readValues(values.get());
            records += std::to_string(table.getRecNo()) + ";";
        }
        values.reset();
        table.close();
        // The first pass has no filter to compare, and a capped walk is incomplete, so the
        // uncapped one below would differ from it without any error.
        if (w == 0 || n >= 10000)
            continue;
        CDbfTable indexed;
        indexed.setCodePage(COruUString("latin1"));
        if (indexed.open(COruUString(dir.c_str()), COruUString("t"), COruUString(""),
                         COruUString("#ALL#"), COruUString(wheres[w].c_str()), COruUString(""),
                         false, true) != 0)
            std::abort(); // it opened a moment ago
        std::string again;
        for (int rc = indexed.top(); rc == 0; rc = indexed.skip())
            again += std::to_string(indexed.getRecNo()) + ";";
        // The strings differ if a record is missing, extra or visited in another order.
        if (again != records)
            std::abort();
    }
    // The index file is removed with the table, so that the next input does not find one built for
    // other data.
    unlink(path.c_str());
    unlink((dir + "/t.aax").c_str());
    return 0;
}
