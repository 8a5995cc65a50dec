#pragma once

#include "documento/ROZaZEDo.Classes.h"
#include "documento/ROZaZEDo.IniReader.h"
#include "documento/ROZaZEDo.IniWriter.h"
#include "documento/ROZaZEDo.XmlReader.h"
#include "documento/ROZaZEDo.XmlWriter.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class TREZaVOv;
class TROZaZEDo;
class TConfiguracoesMDFe;

// One manifest of the component's list: the document with its generated, signed or loaded
// XML, and what concerns one document apart from the tax authority.
class TManifesto
{
public:
    explicit TManifesto(TROZaZEDo &componente);
    ~TManifesto();
    TManifesto(const TManifesto &) = delete;
    TManifesto &operator=(const TManifesto &) = delete;
    // Copies the document (through its XML) and the texts of another item.
    void Assign(const TManifesto &origem);

    TMDFe &MDFe() { return *m_mdfe; }
    const TMDFe &MDFe() const { return *m_mdfe; }

    QString NomeArq;
    const QString &XML() const { return m_xmlOriginal; }
    // Reads the text into the document.
    void SetXML(const QString &xml) { LerXML(xml); }
    const QString &XMLOriginal() const { return m_xmlOriginal; }
    // Stores the text (brought to UTF-8) without reading it.
    void SetXMLOriginal(const QString &xml);
    // Signs first when the document is not signed.
    QString XMLAssinado();

    bool Confirmado() const;
    bool Processado() const;
    bool Cancelado() const;
    int cStat() const { return m_mdfe->procMDFe.cStat; }
    QString Msg() const { return m_mdfe->procMDFe.xMotivo; }
    // The access key of infMDFe.Id.
    QString NumID() const;
    const QString &Alertas() const { return m_alertas; }
    const QString &ErroValidacao() const { return m_erroValidacao; }
    const QString &ErroValidacaoCompleto() const { return m_erroValidacaoCompleto; }
    const QString &ErroRegrasdeNegocios() const { return m_erroRegras; }

    QString GerarXML();
    void Assinar();
    // Schema check of the modal, then of MDFe; throws EROZaZEDoException on failure.
    void Validar();
    bool VerificarAssinatura();
    bool ValidarRegrasdeNegocios();
    bool LerXML(const QString &xml);
    bool LerArqIni(const QString &ini);
    QString GerarMDFeIni() const;
    bool GravarXML(const QString &nomeArquivo = {}, const QString &pathArquivo = {});
    bool GravarStream(QIODevice &stream);
    QString CalcularNomeArquivoCompleto(QString nomeArquivo = {}, QString pathArquivo = {});

    void Imprimir();
    void ImprimirPDF();
    bool ImprimirPDF(QIODevice &stream);
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem = {},
                     bool enviaPDF = true, const QStringList &sCC = {}, const QStringList &anexos = {},
                     const QStringList &sReplyTo = {}, bool manterPDFSalvo = true, const QStringList &sBCC = {});

private:
    TConfiguracoesMDFe &Configuracoes() const;
    [[noreturn]] void FalhaValidacao(const QString &inicio, const QString &mensagem);

    TROZaZEDo &m_componente;
    std::unique_ptr<TMDFe> m_mdfe;
    std::unique_ptr<TMDFeXmlReader> m_leitor;
    std::unique_ptr<TMDFeXmlWriter> m_escritor;
    std::unique_ptr<TMDFeIniReader> m_leitorIni;
    std::unique_ptr<TMDFeIniWriter> m_escritorIni;
    QString m_xmlAssinado;
    QString m_xmlOriginal;
    QString m_alertas;
    QString m_erroValidacao;
    QString m_erroValidacaoCompleto;
    QString m_erroRegras;
    bool m_esqueletoAssinatura = false;
};

// The component's list of manifests, in the order they were added.
class TManifestos
{
public:
    // Throws EROZaZEDoException "AOwner deve ser do tipo TROZaZEDo" for any other component.
    explicit TManifestos(TREZaVOv *owner);

    TManifesto &Add();
    TManifesto &Insert(int indice);
    TManifesto &Items(int indice);
    const TManifesto &Items(int indice) const;
    // Copies the item into the one at the index.
    void SetItems(int indice, const TManifesto &item);
    int Count() const { return int(m_itens.size()); }
    void Clear() { m_itens.clear(); }
    QString GetNamePath() const { return QStringLiteral("Manifesto"); }

    void GerarMDFe();
    void Assinar();
    void Validar();
    bool VerificarAssinatura(QString &erros);
    bool ValidarRegrasdeNegocios(QString &erros);
    void Imprimir();
    void ImprimirPDF();
    void ImprimirPDF(QIODevice &stream);

    bool LoadFromFile(const QString &caminhoArquivo, bool gerarMDFe = false);
    bool LoadFromStream(QIODevice &stream, bool gerarMDFe = false);
    bool LoadFromString(QString xml, bool gerarMDFe = false);
    bool LoadFromIni(const QString &ini);
    QString GerarIni();
    // With a file name and more than one item, throws EROZaZEDoException and writes nothing:
    // one file never holds (or loses) several manifests.
    bool GravarXML(const QString &pathNomeArquivo = {});

    TROZaZEDo &ROZaZEDo() const { return *m_componente; }

private:
    TROZaZEDo *m_componente;
    std::vector<std::unique_ptr<TManifesto>> m_itens;
};
