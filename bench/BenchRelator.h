#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps the median real time of each benchmark, for the ratios the programs print.
class Relator : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.aggregate_name == "median")
                tempos[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of the benchmark whose name begins with the given text.
    double Tempo(const std::string &prefixo) const
    {
        for (const auto &[nome, tempo] : tempos)
            if (nome.rfind(prefixo, 0) == 0)
                return tempo;
        return 0;
    }

    std::map<std::string, double> tempos;
};
