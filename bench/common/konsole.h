#pragma once
// Colour for the console reporters that the benchmark programs make
// themselves: as Google Benchmark's own reporter decides it from
// --benchmark_color (default "auto": colour only when the output goes to a
// terminal). Read before benchmark::Initialize takes the flag out of argv.
#include <benchmark/benchmark.h>

benchmark::ConsoleReporter::OutputOptions konsolenOptionen(int argc, char** argv);
