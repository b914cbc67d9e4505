// zyphgen-answer-view [FILE...]: shows answer files (standard input when none is named) as
// code page 437 text, for reading callers' answers safely on any UTF-8 terminal.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "AnswerView.h"

namespace {

bool Show(std::istream& in) {
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    std::cout << tools::AnswerFileAsText(bytes);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc < 2) return Show(std::cin) ? 0 : 1;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file || !Show(file)) {
            const int error = errno;
            std::cerr << "zyphgen-answer-view: " << argv[i] << ": " << std::strerror(error) << "\n";
            status = 1;
        }
    }
    std::cout.flush();
    return std::cout ? status : 1;
}
