#pragma once

#include "EmpresaLogada.h"
#include "RespondedorTeste.h"
#include "uCadastroFilhoMDFe.h"

#include "uTelaPadrao.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Runs `acao` on the modal screen named `nome` once it is the active one; a screen still open
// afterwards is closed, so a test never hangs. `*rodou` tells whether it ran.
inline void NoModalFilho(const QString &nome, std::function<void(QWidget &)> acao, bool *rodou = nullptr,
                         int tentativas = 200)
{
    QTimer::singleShot(tentativas == 200 ? 0 : 5, qApp, [=] {
        QWidget *tela = QApplication::activeModalWidget();
        if (!tela || tela->objectName() != nome) {
            if (tentativas > 0)
                NoModalFilho(nome, acao, rodou, tentativas - 1);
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

inline void ClicaFilho(QWidget &tela, const QString &botao)
{
    auto *b = tela.findChild<QPushButton *>(botao);
    ASSERT_NE(b, nullptr) << botao.toStdString();
    b->click();
}

// A logged-in company with one manifest, the test responder, and the given child modules'
// data modules freed after each test.
class FilhosMDFeTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        CodMDFe = Inteiro(QStringLiteral("insert into mdfe (modelo, serie) values ('58', '1') returning codmdfe"));
    }
    void TearDown() override
    {
        for (TModuloFilho *m : m_modulos)
            m->LiberaDM();
        TesteComEmpresaLogada::TearDown();
    }
    void Usa(TModuloFilho &m) { m_modulos << &m; }
    QString Valor(const QString &sql) { return Empresa().Valor(sql); }
    int Inteiro(const QString &sql) { return Valor(sql).toInt(); }

    int CodMDFe = 0;
    RespondedorTeste m_respondedor;

private:
    QList<TModuloFilho *> m_modulos;
};
