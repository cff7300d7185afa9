// Reads the expected-value files of data/ (tab-separated, one entry a line).
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace QvCompatTest {

using Row = std::vector<std::string>;

inline std::string ReadDataFile(const std::string& name)
{
    std::ifstream in(std::string(QVCOMPAT_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open data file " + name);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
