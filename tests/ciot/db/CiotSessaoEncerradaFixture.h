#pragma once

// The routes with a session lock on the manifest whose session the server ends under an action.
#include "CiotRotasOperacao.h"
#include "ConexaoTeste.h"
#include "JanelasMostradas.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "util/Relogio.h"

#include <QTimeZone>

#include <atomic>

// The server ends the session `sessao`, asked through `administrador` (a connection to the server's
// own database), as EncerraSessaoPeloServidor does.
inline void EncerraSessao(Connection &administrador, const QString &sessao)
{
    EncerraSessaoPeloServidor(sessao, [&](const QString &sql) {
        Query q(&administrador);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.FieldAt(0).AsString();
    });
}

// The routes with a session lock on the manifest, a clock that moves and what the clerk of this
// workstation was shown. The peer answers at kAgora + kSegundosDaResposta; a clerk takes 20 s to
// read each message box before dismissing it.
class BancoCiotSessaoEncerrada : public BancoCiotRotasOperacao
{
protected:
    static constexpr int kSegundosDaResposta = 60;

    void SetUp() override
    {
        BancoCiotRotasOperacao::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DefineRelogio([this] {
            return QDateTime(kAgora.date(), kAgora.time(), QTimeZone("America/Sao_Paulo")).addSecs(m_segundos);
        });
        m_respondedor.AoPerguntar([this](const PerguntaAlerta &) {
            m_segundos += 20;
            return false;
        });
    }

    // The peer answers now (called where it received the request).
    void ParResponde() { m_segundos = kSegundosDaResposta; }
    // A moment stored for kAgora + segundos, as the row holds it.
    static QString Momento(int segundos)
    {
        using namespace Qt::StringLiterals;
        return kAgora.addSecs(segundos).toString(u"yyyy-MM-dd HH:mm:ss"_s);
    }

    // Everything this workstation's clerk read of an action: the message boxes and windows since
    // the box `antes` (janelas recorded them), then the action's result, as its screen shows it.
    QStringList Lido(qsizetype antes, const JanelasMostradas &janelas, const TCiotResultado &r) const
    {
        using namespace Qt::StringLiterals;
        QStringList lido = m_respondedor.Textos().mid(antes);
        for (const QString &janela : janelas.Janelas())
            lido << u"janela: "_s + janela;
        if (!r.Mensagem.isEmpty())
            lido << r.Mensagem;
        return lido;
    }

    std::atomic<int> m_segundos{0};
};
