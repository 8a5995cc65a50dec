#pragma once

#include "TempoCpu.h"

#include <algorithm>
#include <functional>
#include <vector>

// Our run and the floor's taken in pairs, back to back (in turns, which one goes first), in CPU
// time: a change of load between repetitions touches both sides of a pair alike. The figure is
// the median of the pairs' ratios.
class MedidaPareada
{
public:
    void Mede(const std::function<void()> &nosso, const std::function<void()> &piso)
    {
        double tempoNosso = 0, tempoPiso = 0;
        if (m_nossoPrimeiro) {
            tempoNosso = Segundos(nosso);
            tempoPiso = Segundos(piso);
        } else {
            tempoPiso = Segundos(piso);
            tempoNosso = Segundos(nosso);
        }
        m_nossoPrimeiro = !m_nossoPrimeiro;
        if (tempoPiso > 0)
            m_razoes.push_back(tempoNosso / tempoPiso);
    }

    // 0 when nothing was measured.
    double Mediana() const
    {
        if (m_razoes.empty())
            return 0;
        std::vector<double> r = m_razoes;
        std::sort(r.begin(), r.end());
        const std::size_t meio = r.size() / 2;
        return r.size() % 2 != 0 ? r[meio] : (r[meio - 1] + r[meio]) / 2;
    }

private:
    static double Segundos(const std::function<void()> &chamada)
    {
        const double inicio = SegundosDeCpu();
        chamada();
        return SegundosDeCpu() - inicio;
    }

    std::vector<double> m_razoes;
    bool m_nossoPrimeiro = false;
};
