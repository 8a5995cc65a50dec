#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints a goal line, "<what>: <ratio> (alvo: até <goal>)".
inline void ImprimeAlvo(const std::string &oQue, double razao, const char *alvo)
{
    std::printf("%s: %.2f (alvo: até %s)\n", oQue.c_str(), razao, alvo);
}

// Keeps the median real and CPU times of each benchmark, for the ratios the programs print.
class Relator : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.aggregate_name == "median") {
                tempos[r.benchmark_name()] = r.GetAdjustedRealTime();
                temposCpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of the benchmark whose name begins with the given text.
    double Tempo(const std::string &prefixo) const { return Procura(tempos, prefixo); }
    // The same in CPU time, steadier on a loaded machine for work that never waits.
    double TempoCpu(const std::string &prefixo) const { return Procura(temposCpu, prefixo); }

    // Prints "<what>: <ratio> (alvo: até <goal>)", the CPU time of ours over the floor's.
    void ImprimeRazaoCpu(const char *oQue, const char *nosso, const char *piso, const char *alvo) const
    {
        const double p = TempoCpu(piso);
        if (p > 0)
            ImprimeAlvo(oQue, TempoCpu(nosso) / p, alvo);
    }

    std::map<std::string, double> tempos;
    std::map<std::string, double> temposCpu;

private:
    static double Procura(const std::map<std::string, double> &mapa, const std::string &prefixo)
    {
        for (const auto &[nome, tempo] : mapa)
            if (nome.rfind(prefixo, 0) == 0)
                return tempo;
        return 0;
    }
};
