#pragma once

#include "zcnCIOT.h"
#include "zcnCIOTIni.h"
#include "zcnCIOTR.h"
#include "zcnCIOTW.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class TRORuVUVO;

// One CIOT request of the component: the model, its writer and reader, and its XML texts.
class TContrato
{
public:
    // Takes the component's provider and account (user, password, integrator hash).
    explicit TContrato(TRORuVUVO &componente); // the component outlives the contract
    ~TContrato();
    TContrato(const TContrato &) = delete;
    TContrato &operator=(const TContrato &) = delete;

    TCIOT &CIOT() { return *m_ciot; }
    TCIOTW &Writer() { return m_writer; }
    TCIOTR &Reader() { return m_reader; }

    QString NomeArq; // the contract's XML file; set by GravarXML and LoadFromFile

    const QString &XML() const { return m_xmlOriginal; }
    void SetXML(const QString &xml) { LerXML(xml); }
    const QString &XMLOriginal() const { return m_xmlOriginal; }
    // Brought to UTF-8 with its declaration; a signed text becomes XMLAssinado too, any other
    // empties it.
    void SetXMLOriginal(const QString &xml);
    // Runs Assinar first when empty.
    const QString &XMLAssinado();
    void SetXMLAssinado(const QString &xml) { m_xmlAssinado = xml; }
    bool Confirmado() const { return true; }
    bool Processado() const { return true; }
    QString Msg() const { return {}; }
    // The component's clock now as "yyyyMMddHHmmss".
    QString NumID() const;
    // The writer's alerts of the last GerarXML, one a line.
    const QString &Alertas() const { return m_alertas; }

    // Writes the request of the configured provider; what the writer throws passes.
    QString GerarXML();
    // Generates, keeps the text without declaration and saves it (when Arquivos().Salvar),
    // with its secrets hidden. No signature is applied to a CIOT request.
    void Assinar();
    // Keeps the text (the model is not filled from it).
    bool LerXML(const QString &xml);
    // Saves XMLOriginal (generated first when empty) with its secrets hidden under the full
    // name of nomeArquivo and pathArquivo (see NomeCompleto); what Gravar returns. False, with
    // the reason in the error log, when the secrets cannot be hidden.
    bool GravarXML(const QString &nomeArquivo = {}, const QString &pathArquivo = {});
    // The bytes of XMLOriginal (generated first when empty) with the secrets hidden; throws
    // Exception when they cannot be hidden.
    bool GravarStream(QByteArray &destino);
    // Mails the XML as "<NumID>-CIOT.xml". Throws ERORuVUVOException "Componente ZORoMail não
    // associado" without a mail component; what the mail throws passes.
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem, bool enviaPDF = false,
                     const QStringList &sCC = {}, const QStringList &anexos = {}, const QStringList &sReplyTo = {});

    // Reads the INI text (or the file it names) into the model, then generates the request.
    // What the reader or the writer throws passes.
    bool LerArqIni(const QString &iniString);
    // The model as INI text.
    QString GerarCIOTIni() { return m_iniWriter.GravarIni(); }

    // An empty name becomes NumID + "-CIOT.xml"; a name with a folder keeps it; otherwise the
    // folder (the CIOT folder when empty) and the name.
    QString NomeCompleto(const QString &nome, const QString &pasta) const;

private:
    TRORuVUVO &m_componente;
    std::unique_ptr<TCIOT> m_ciot;
    TCIOTW m_writer;
    TCIOTR m_reader;
    TCIOTIniReader m_iniReader;
    TCIOTIniWriter m_iniWriter;
    QString m_xmlOriginal;
    QString m_xmlAssinado;
    QString m_alertas;
};

// The contracts of the component, in order; owns them.
class TContratos
{
public:
    explicit TContratos(TRORuVUVO &componente); // the component outlives the list
    ~TContratos();
    TContratos(const TContratos &) = delete;
    TContratos &operator=(const TContratos &) = delete;

    TRORuVUVO &RORuVUVO() const { return m_componente; }
    TContrato &Add();
    // Throws EArgumentOutOfRange outside 0 .. Count().
    TContrato &Insert(int indice);
    // Throws EArgumentOutOfRange outside 0 .. Count() - 1.
    TContrato &Items(int indice) const;
    TContrato &operator[](int indice) const { return Items(indice); }
    int Count() const { return int(m_itens.size()); }
    void Clear() { m_itens.clear(); }
    QString GetNamePath() const;

    void GerarCIOT();
    void Assinar();
    // Adds one contract per request text ending in "</CIOT>"; true when the list holds any
    // contract. Throws Exception when the file cannot be read.
    bool LoadFromFile(const QString &caminhoArquivo, bool gerarCIOT = true);
    bool LoadFromStream(QIODevice &stream, bool gerarCIOT = true);
    bool LoadFromString(const QString &xml, bool gerarCIOT = true);
    // A new contract read from the INI text; true when the list holds any contract.
    bool LoadFromIni(const QString &iniString);
    // The INI text of the first contract; empty when there is none.
    QString GerarIni() const;
    // Each contract under the name and folder of the path; stops at the first false.
    bool GravarXML(const QString &pathNomeArquivo = {});

private:
    TRORuVUVO &m_componente;
    std::vector<std::unique_ptr<TContrato>> m_itens;
};
