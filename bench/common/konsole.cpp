/*
 * Decides whether the benchmark console tables get colour, as Google Benchmark's own reporter
 * does. The last --benchmark_color in argv wins, and a bare flag means true.
 */
#include "common/konsole.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

benchmark::ConsoleReporter::OutputOptions konsolenOptionen(int argc, char** argv) {
    std::string wert = "auto";
    const std::string flagge = "--benchmark_color";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == flagge) wert = "true";
        else if (a.rfind(flagge + "=", 0) == 0) wert = a.substr(flagge.size() + 1);
    }
    bool farbe;
    if (wert == "auto") {
        const char* term = std::getenv("TERM");
        farbe = isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
    } else {
        // Any value other than false, no, off, 0 or an empty one switches colour on.
        farbe = !(wert == "false" || wert == "no" || wert == "off" || wert == "0" || wert.empty());
    }
    return farbe ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular;
}
