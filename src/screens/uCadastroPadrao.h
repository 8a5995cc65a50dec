#pragma once

#include "uTelaPadrao.h"

#include "db/DataSet.h"

#include <QPointer>

#include <functional>

class DataSource;
class QMenu;
class QPushButton;
class QWidget;
class TEnterTabC;

// Whether a register's record is being typed: a new one or one being changed.
bool RegistroEmEdicao(TDataSetState estado);
// A close request on a register whose exit is Cancelar: runs `cancelar` at once, or, while the
// record is being typed, once the clerk answers Sim to leaving it unsaved.
void FechaPeloCancelar(TDataSetState estado, const std::function<void()> &cancelar);

// The standard register screen of a module's main record: the module's data-aware controls on
// PainelSuperior, Confirmar (F9), Cancelar (F10), Suporte (F7), Sair and the navigation through
// the calling list below. The buttons follow DSTabela's state. It closes only through its
// buttons; the window manager's close runs Sair while Sair is shown, else Cancelar after the
// clerk agrees to leave the record being typed. The handlers hold no module logic: a module's
// screen re-declares them, calls the base handler, then its module's routine.
class TFCadastroPadrao : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFCadastroPadrao(QWidget *parent = nullptr);

    QWidget *PainelSuperior() const { return m_painelSuperior; }
    DataSource *DSTabela() const { return m_dsTabela; }
    QPushButton *BtnConfirmar() const { return m_btnConfirmar; }
    QPushButton *BtnCancelar() const { return m_btnCancelar; }
    QPushButton *BtnSair() const { return m_btnSair; }
    QPushButton *BtnSuporte() const { return m_btnSuporte; }
    QPushButton *BtnPrimeiro() const { return m_btnPrimeiro; }
    QPushButton *BtnAnterior() const { return m_btnAnterior; }
    QPushButton *BtnProximo() const { return m_btnProximo; }
    QPushButton *BtnUltimo() const { return m_btnUltimo; }

    // The data source of the list the screen was opened from; may be empty. Borrowed.
    QPointer<DataSource> ListaChamada;

    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void PedidoFechar() override;
    virtual void DSTabelaStateChange();
    virtual void BtnConfirmarClick();
    virtual void BtnCancelarClick();
    virtual void BtnPrimeiroClick();
    virtual void BtnAnteriorClick();
    virtual void BtnProximoClick();
    virtual void BtnUltimoClick();
    virtual void BtnSairClick();
    virtual void BtnSuporteClick();

    void HabilitaBotoesNavegacao(bool Habilita);
    void NavegacaoPrimeiro();
    void NavegacaoAnterior();
    void NavegacaoProximo();
    void NavegacaoUltimo();
    void NavegacaoHabilitar();
    void NavegacaoDesabilitar();

private:
    QPushButton *CriaBotao(const QString &nome, const QString &texto, const QString &dica);
    void Navega(const QString &funcao, void (DataSet::*movimento)());
    // The click handler from the button, with its failures logged.
    void Liga(QPushButton *botao, void (TFCadastroPadrao::*handler)());

    QWidget *m_painelInferior;
    QPushButton *m_btnSair;
    QPushButton *m_btnSuporte;
    QPushButton *m_btnUltimo;
    QPushButton *m_btnProximo;
    QPushButton *m_btnAnterior;
    QPushButton *m_btnPrimeiro;
    QPushButton *m_btnCancelar;
    QPushButton *m_btnConfirmar;
    QWidget *m_painelSuperior;
    QMenu *m_popupLayout;
    TEnterTabC *m_enterTab;
    DataSource *m_dsTabela;
};

// The simpler register screen of a child record: Confirmar (F9), Cancelar (F10) and Suporte
// (F7), the controls on PainelSuperior. It closes only through its buttons; the window
// manager's close runs Cancelar, after the clerk agrees to leave a record being typed.
class TFCadastroBasicoPadrao : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFCadastroBasicoPadrao(QWidget *parent = nullptr);

    QWidget *PainelSuperior() const { return m_painelSuperior; }
    DataSource *DSTabela() const { return m_dsTabela; }
    QPushButton *BtnConfirmar() const { return m_btnConfirmar; }
    QPushButton *BtnCancelar() const { return m_btnCancelar; }
    QPushButton *BtnSuporte() const { return m_btnSuporte; }

    // Set and read only by the child module's routines.
    int CodigoPai = 0;
    QString CampoPai;
    QPointer<DataSource> ListaChamada;

    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void PedidoFechar() override;
    virtual void BtnConfirmarClick();
    virtual void BtnCancelarClick();
    virtual void BtnSuporteClick();

private:
    QPushButton *m_btnConfirmar;
    QPushButton *m_btnCancelar;
    QPushButton *m_btnSuporte;
    QWidget *m_painelSuperior;
    TEnterTabC *m_enterTab;
    DataSource *m_dsTabela;
};
