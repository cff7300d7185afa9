// Reads the expected-value files of data/ (tab-separated, one entry a line).
#pragma once

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/file_text.h"

namespace QvCompatTest {

using Row = std::vector<std::string>;

// Reads the whole file as one string. A missing path or a directory throws an exception that names
// the file.
inline std::string ReadDataFile(const std::string& name)
{
    const std::string path = std::string(QVCOMPAT_TEST_DATA_DIR) + "/" + name;
    if (!std::filesystem::is_regular_file(path)) {
        throw std::runtime_error("cannot open data file " + name);
    }
    return QvTest::ReadFile(path);
}

// Splits each line at its tabs and keeps empty fields, so "a\t\tb" gives {"a", "", "b"}. A blank
// line still gives a row with one empty field, while a newline at the end of the file adds no row.
inline std::vector<Row> ReadTsv(const std::string& name)
{
    std::vector<Row> rows;
    std::istringstream in(ReadDataFile(name));
    std::string line;
    while (std::getline(in, line)) {
        Row row;
        std::string::size_type begin = 0;
        while (true) {
            auto tab = line.find('\t', begin);
            row.push_back(line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
            if (tab == std::string::npos) {
                break;
            }
            begin = tab + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace QvCompatTest
