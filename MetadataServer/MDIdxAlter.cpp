#include "MDIdxAlter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::u16string wide(const char* text) {
    std::u16string out;
    for (const char* p = text ? text : ""; *p; ++p)
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

bool verifyIt() {
    std::printf("Are you sure? (Y/N): ");
    std::fflush(stdout);
    char answer[50];
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'Y' || answer[0] == 'y';
}

// The rest of the line after the keyword and its blanks, without its last
// character.
std::string valueAfter(const char* line, const char* keyword) {
    const char* p = std::strstr(line, keyword) + std::strlen(keyword);
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string value(p);
    if (!value.empty())
        value.pop_back();
    return value;
}

} // namespace

bool MDReadExtError(ZE_CONNECTION connection, ZE_STREAM stream, ZE_ERROR* error) {
    std::memset(error, 0, sizeof *error);
    int rc = -1;
    if (stream)
        rc = ZE_stream_get_ext_error(stream, error);
    else if (connection)
        rc = ZE_connection_get_ext_error(connection, error);
    error->err_msg1[ZE_ERR_MSG1_LEN - 1] = 0;
    return rc == 0;
}

bool MDReportEngineError(long code, ZE_CONNECTION connection, ZE_STREAM stream) {
    if (code == 0 || code == ZE_FINISHED)
        return true;
    char text[ZE_ERR_MSG1_LEN] = {0};
    ZE_error_get_string(static_cast<LONG>(code), text);
    std::printf("\nError %ld: %s.\n", code, text);
    ZE_ERROR error;
    if (MDReadExtError(connection, stream, &error) && error.ext_error != 0) {
        std::printf("\next. error %ld: %s.\n", static_cast<long>(error.ext_error), error.err_msg1);
    }
    if (stream)
        ZE_stream_free(stream);
    return false;
}

int S_populate_index_from_file(ZE_CONNECTION connection, const char* fileName,
                               ZE_XMLINDEXINFO index) {
    FILE* file = std::fopen(fileName, "r");
    if (!file) {
        std::printf("Error: Cannot open file %s.\n", fileName);
        return -1;
    }
    bool open = false, havePath = false, failed = false;
    ZE_XMLTAGINFO tag = nullptr;
    int lineNo = 0;
    char line[271];
    while (!failed && std::fgets(line, sizeof line, file)) {
        ++lineNo;
        int rc = 0;
        if (std::strstr(line, "DESCRIPTION:")) {
            const std::string value = valueAfter(line, "DESCRIPTION:");
            if (!value.empty())
                rc = open ? ZE_xmltaginfo_set_description(tag, value.c_str())
                          : ZE_xmlindexinfo_set_description(index, value.c_str());
        } else if (std::strstr(line, "##TAG")) {
            if (open) {
                std::printf("Error: New ##TAG encountered before END of previous tag (line %d).",
                            lineNo);
                failed = true;
                break;
            }
            if (tag)
                ZE_xmltaginfo_free(tag);
            tag = nullptr;
            rc = ZE_xmltaginfo_create(&tag);
            open = rc == 0;
            havePath = false;
        } else if (std::strstr(line, "LOCATION PATH:")) {
            if (!open) {
                std::printf("Error: Encountered location path without ##TAG (line %d).", lineNo);
                failed = true;
                break;
            }
            const std::string value = valueAfter(line, "LOCATION PATH:");
            rc = ZE_xmltaginfo_set_name(tag, value.c_str());
            havePath = rc == 0;
        } else if (std::strstr(line, "DATA TYPE:")) {
            if (!open) {
                std::printf("Error: Encountered data type without ##TAG. (line %d)", lineNo);
                failed = true;
                break;
            }
            LONG type = std::strstr(line, "STRING")    ? 1
                        : std::strstr(line, "DOUBLE")  ? 2
                        : std::strstr(line, "VARCHAR") ? 3
                                                       : 0;
            if (type == 0) {
                std::printf("Invalid data type: %s (line %d)", std::strstr(line, "DATA TYPE:") + 10,
                            lineNo);
                failed = true;
                break;
            }
            rc = ZE_xmltaginfo_set_data_type(tag, type);
        } else if (std::strstr(line, "ALIAS:")) {
            if (!open) {
                std::printf("Error: Encountered alias without ##TAG. (line %d)", lineNo);
                failed = true;
                break;
            }
            const char* p = std::strstr(line, "ALIAS:") + 6;
            while (*p == ' ' || *p == '\t')
                ++p;
            if (*p < '0' || *p > '9') {
                std::printf("Error: Invalid alias:%s (line %d)", p, lineNo);
                failed = true;
                break;
            }
            rc = ZE_xmltaginfo_set_alias(tag, std::atol(p));
        } else if (std::strstr(line, "EXCLUSION:")) {
            if (!open) {
                std::printf("Error: Encountered exclusion without ##TAG. (line %d)\n", lineNo);
                failed = true;
                break;
            }
            const char* value = std::strstr(line, "EXCLUSION:") + 10;
            LONG excluded = std::strstr(line, "TRUE") ? 1 : std::strstr(line, "FALSE") ? 0 : -1;
            if (excluded < 0) {
                std::printf("Invalid exclusion value: %s (line %d)", value, lineNo);
                failed = true;
                break;
            }
            rc = ZE_xmltaginfo_set_exclusion(tag, excluded);
        } else if (std::strstr(line, "END")) {
            if (!open) {
                std::printf("Error: Encountered END without ##TAG. (line %d)", lineNo);
                failed = true;
                break;
            }
            if (!havePath) {
                std::printf("Error: Encountered END of tag without LOCATION PATH. (line %d)\n",
                            lineNo);
                failed = true;
                break;
            }
            rc = ZE_xmlindexinfo_add_tag(index, tag);
            open = false;
        }
        if (rc != 0) {
            MDReportEngineError(rc, connection, nullptr);
            failed = true;
        }
    }
    if (tag)
        ZE_xmltaginfo_free(tag);
    std::fclose(file);
    return failed ? -1 : 0;
}

long MDIdxAlter::AlterIndex(ZE_CONNECTION connection, int mode, const char* table,
                            const char* column, const char* indexFile, const char* indexName,
                            int indexType, long minimumId, const char* keyword, int verify) {
    (void)m_service;
    ZE_XMLINDEXINFO index = nullptr;
    ZE_XMLCOLUMNINFO info = nullptr;
    auto done = [&](long code) {
        if (index)
            ZE_xmlindexinfo_free(index);
        if (info)
            ZE_xmlcolumninfo_free(info);
        return code;
    };
    long rc = 0;
    if (indexName && *indexName) {
        rc = ZE_xmlindexinfo_create(&index);
        if (!MDReportEngineError(rc, connection, nullptr))
            return done(rc);
        if (indexFile && *indexFile) {
            const int read = S_populate_index_from_file(connection, indexFile, index);
            if (read != 0)
                return done(read);
            rc = ZE_xmlindexinfo_set_name(index, indexName);
            if (rc == 0)
                rc = ZE_xmlindexinfo_set_type(index, indexType);
        } else {
            rc = ZE_xmlindex_get_infoW(connection, wide(indexName).c_str(), index);
            if (rc == 0 && indexType == 3)
                rc = ZE_xmlindexinfo_set_type(index, 3);
        }
        if (!MDReportEngineError(rc, connection, nullptr))
            return done(rc);
    }
    rc = ZE_xmlcolumninfo_create(&info);
    if (!MDReportEngineError(rc, connection, nullptr))
        return done(rc);
    if (mode == 1)
        rc = ZE_xmlcolumninfo_set_xml_column(info, table, column);
    else
        rc = ZE_xmlcolumn_get_infoW(connection, wide(table).c_str(), wide(column).c_str(), info);
    if (rc == 0 && keyword && *keyword)
        rc = ZE_xmlcolumninfo_set_creation_keyword(info, keyword);
    if (rc == 0 && minimumId > 0)
        rc = ZE_xmlcolumninfo_set_minimum_id(info, minimumId);
    if (rc == 0)
        rc = ZE_xmlcolumninfo_set_index(info, index);
    if (!MDReportEngineError(rc, connection, nullptr))
        return done(rc);
    if (mode == 1) {
        rc = ZE_xmlcolumn_create(connection, info);
    } else {
        if (verify) {
            std::printf("Alter XML column %s,%s!\n", table, column);
            if (!verifyIt()) {
                done(0);
                std::exit(1);
            }
        }
        rc = ZE_xmlcolumn_alter(connection, info);
    }
    MDReportEngineError(rc, connection, nullptr);
    return done(rc);
}
