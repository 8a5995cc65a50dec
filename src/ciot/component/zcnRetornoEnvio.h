#pragma once

#include "RORuVUVOConversao.h"
#include "zcnCIOT.h"
#include "zcnLeitor.h"

#include <memory>

class TParesPamcard;

// Reads the answer of one CIOT call into a TRetEnvio. The caller sets Integradora, Operacao
// and Leitor().Arquivo, then calls LerXml. The readers never raise: a failure ends the read
// with false, keeping what was read before it. They never clear the record; list items are
// appended.
class TRetornoEnvio
{
public:
    TRetornoEnvio();
    ~TRetornoEnvio();
    TRetornoEnvio(const TRetornoEnvio &) = delete;
    TRetornoEnvio &operator=(const TRetornoEnvio &) = delete;

    TLeitor &Leitor() { return *m_leitor; }
    TRetEnvio &RetEnvio() { return *m_retEnvio; }
    TCIOTIntegradora Integradora = iNone;
    TpOperacao Operacao = opLogin;

    // Grupo becomes Arquivo, then the reader of the provider runs; iNone reads nothing.
    bool LerXml();
    // The eFrete answer: the operation's XResponse/XResult element; see the .cpp.
    bool LerRetorno_eFrete();
    bool LerRetorno_Repom() { return false; }
    // The Pamcard answer: the pairs of the return element, by operation.
    bool LerRetorno_Pamcard();
    // The agency's JSON answer, by operation.
    bool LerRetorno_ANTT();
    // Characters the reading has looked at so far: the group searches of the reader and, for
    // Pamcard, the pair conversion and the key reads.
    qint64 CaracteresPercorridos() const { return m_leitor->CaracteresPercorridos() + m_percorridosPares; }

private:
    // The key/value pairs of a Pamcard return element as one element per key; each pair also
    // goes into the index the keys are read from.
    QString ConverterChaveValorPamcard(const QString &texto, TParesPamcard &pares) const;
    void LerPamcardOperacao(TParesPamcard &pares);

    std::unique_ptr<TLeitor> m_leitor;
    std::unique_ptr<TRetEnvio> m_retEnvio;
    qint64 m_percorridosPares = 0;
};

// A text or whole-number field of the group the reader is on.
inline QString CampoTexto(TLeitor &l, const QString &tag)
{
    return l.rCampo(tcStr, tag).toString();
}
inline int CampoInteiro(TLeitor &l, const QString &tag)
{
    return l.rCampo(tcInt, tag).toInt();
}
