#pragma once

#include "uTelaPadrao.h"

#include <QStringList>

#include <optional>

class DataSet;
class DataSource;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TDBCheckBoxC;
class TDBComboBoxC;
class TDBEditC;
class TDBMemoC;

// The base of the configuration screens: Confirmar (F9), Cancelar (F10), Sair (F8) and
// S&uporte (F7) at the bottom, the pages on top.
class TFConfiguracaoPadrao : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFConfiguracaoPadrao(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QWidget *PainelBotoes;
    QPushButton *BtnConfirmar;
    QPushButton *BtnCancelar;
    QPushButton *BtnSair;
    QPushButton *BtnSuporte;
    QString modulo;

    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    virtual void BtnConfirmarClick();
    virtual void BtnCancelarClick();
    virtual void BtnSairClick();
    virtual void BtnSuporteClick();
};

// Radio buttons storing their item's text in a field of the configuration row; a value that
// is none of the items shows `Vazio` checked when given.
class TGrupoRadioConfiguracao : public QObject
{
    Q_OBJECT

public:
    TGrupoRadioConfiguracao(QGroupBox *grupo, DataSet &tabela, const QString &campo, const QStringList &itens,
                            int colunas = 1, const QString &vazio = {});
    // Checks the field's item.
    void Carrega();
    QString ItemMarcado() const;
    QButtonGroup *Botoes() const { return m_botoes; }

private:
    DataSet &m_tabela;
    QString m_campo;
    QStringList m_itens;
    QString m_vazio;
    QButtonGroup *m_botoes;
    bool m_carregando = false;
};

// The MDF-e configuration row and the issuer's signing certificate.
class TFConfiguracaoMDFe : public TFConfiguracaoPadrao
{
    Q_OBJECT

public:
    explicit TFConfiguracaoMDFe(QWidget *parent = nullptr);
    ~TFConfiguracaoMDFe() override;

    QWidget *TabGerais;
    QWidget *TabMDFe;
    QTabWidget *PageControl2;
    TDBCheckBoxC *chkValorTotalNF;
    QLineEdit *edtNumSerie;
    QPushButton *btnLocalizaCertificadoDigital;
    TGrupoRadioConfiguracao *rgDamdfe;
    TGrupoRadioConfiguracao *rgFormaEmissao;
    TGrupoRadioConfiguracao *rgTipoEmitente;
    TGrupoRadioConfiguracao *rgAmbiente;
    TGrupoRadioConfiguracao *rgVersao;
    TDBEditC *edtLogo;
    TDBEditC *edtRespostas;
    TDBEditC *edtCaminhoXml;
    TDBEditC *edtSchemas;
    QPushButton *PngSpeedButton1;
    QPushButton *PngSpeedButton2;
    QPushButton *PngSpeedButton3;
    QPushButton *PngSpeedButton4;
    TDBComboBoxC *cbUF;
    TDBEditC *edtProxyHost;
    TDBEditC *edtProxyPorta;
    TDBEditC *edtProxyUsuario;
    TDBEditC *edtProxySenha;
    TDBEditC *edtEmailServidor;
    TDBEditC *edtEmailPorta;
    TDBEditC *edtEmailUsuario;
    TDBEditC *edtEmailSenha;
    TDBEditC *edtEmailAssunto;
    TDBCheckBoxC *chkEmailSeguro;
    TDBMemoC *mmEmailMensagem;

    void FormShow() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;
    void BtnSairClick() override;
    void FormClose() override;
    void btnLocalizaCertificadoDigitalClick();
    void PngSpeedButton1Click();
    // The folder buttons: caminhorespostas, caminhoxml, schemamdfe.
    void EscolhePasta(const QString &campo);

private:
    void SugereUFDoEmitente(DataSet &tab);
};

// The store's certificates to pick one from; "Importar" adds a .pfx file first.
class TFSelecionaCertificado : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFSelecionaCertificado(QWidget *parent = nullptr);

    QLabel *lblVazio;   // shown while the store is empty
    QListWidget *lbCertificados;
    QPushButton *btnImportar;
    QPushButton *btnSelecionar;
    QPushButton *btnFechar;

    void Carrega();
    void btnImportarClick();
    // The chosen serial; nullopt when closed without a choice.
    std::optional<QString> Escolhido;
};
