#pragma once

#include "EmpresaLogada.h"
#include "RespondedorTeste.h"
#include "cFuncoesModuloApoliceSeguro.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCidade.h"
#include "cFuncoesModuloCondutorMDFE.h"
#include "cFuncoesModuloContratante.h"
#include "cFuncoesModuloInstituicaoPagamento_MDFE.h"
#include "cFuncoesModuloModelo_Serie.h"
#include "cFuncoesModuloRegime_Tributario.h"
#include "cFuncoesModuloSeguradora.h"
#include "cFuncoesModuloTagPedagio.h"
#include "cFuncoesModuloVeiculoMDFe.h"

#include "uTelaPadrao.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Runs `acao` on the modal screen named `nome` once it is the active one; a screen still open
// afterwards is closed, so a test never hangs. `*rodou` tells whether it ran.
inline void QuandoModal(const QString &nome, std::function<void(QWidget &)> acao, bool *rodou = nullptr,
                        int tentativas = 200)
{
    QTimer::singleShot(tentativas == 200 ? 0 : 5, qApp, [=] {
        QWidget *tela = QApplication::activeModalWidget();
        if (!tela || tela->objectName() != nome) {
            if (tentativas > 0)
                QuandoModal(nome, acao, rodou, tentativas - 1);
            return;
        }
        if (rodou)
            *rodou = true;
        acao(*tela);
        if (tela->isVisible())
            if (auto *padrao = qobject_cast<TTelaPadrao *>(tela))
                padrao->Fecha();
    });
}

// Shows a window and makes it the active one, so focus moves as a user's would.
inline bool MostraTelaAtiva(QWidget &janela)
{
    janela.show();
    QApplication::setActiveWindow(&janela);
    janela.activateWindow();
    return QTest::qWaitForWindowActive(&janela);
}

// A logged-in company, the test responder, and the register modules' data modules made anew
// for each test.
class CadastrosTest : public TesteComEmpresaLogada
{
protected:
    void TearDown() override
    {
        for (TModuloRegistro *m : Modulos())
            m->LiberaDM();
        TesteComEmpresaLogada::TearDown();
    }

    static QList<TModuloRegistro *> Modulos()
    {
        return {&cFuncoesModuloCidade::Modulo(), &cFuncoesModuloRegime_Tributario::Modulo(),
                &cFuncoesModuloVeiculoMDFe::Modulo(), &cFuncoesModuloCondutorMDFE::Modulo(),
                &cFuncoesModuloModelo_Serie::Modulo(), &cFuncoesModuloInstituicaoPagamento_MDFE::Modulo(),
                &cFuncoesModuloTagPedagio::Modulo(), &cFuncoesModuloSeguradora::Modulo(),
                &cFuncoesModuloApoliceSeguro::Modulo(), &cFuncoesModuloContratante::Modulo()};
    }
    QString Valor(const QString &sql) { return Empresa().Valor(sql); }
    int Inteiro(const QString &sql) { return Valor(sql).toInt(); }
    int Auditorias(const QString &modulo, const QString &tipo, int codigo = -1)
    {
        QString sql =
            QStringLiteral("select count(*) from historicoregistro where modulo = '%1' and tipoalteracao = '%2'")
                .arg(modulo, tipo);
        if (codigo >= 0)
            sql += QStringLiteral(" and codregistro = %1").arg(codigo);
        return Inteiro(sql);
    }

    RespondedorTeste m_respondedor;
};
