#pragma once

#include "REZaVOv.Conversao.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Which text SalvarArquivo writes.
enum TzcnFormatoGravacao { fgXML, fgTXT };

class TGeradorOpcoes
{
public:
    QChar DecimalChar = u'.';
    bool SomenteValidar = false;           // check fields and collect alerts, write nothing
    bool IdentarXML = false;               // one tag or field a line, indented, ended by CR LF
    bool RetirarEspacos = true;            // collapse runs of blanks in filtered texts
    bool RetirarAcentos = true;            // remove accents in filtered texts
    int NivelIdentacao = 0;                // moved by the generator
    int TamanhoIdentacao = 3;              // blanks per level
    bool SuprimirDecimais = false;         // whole decimal values without decimals
    bool TagVaziaNoFormatoResumido = true; // an empty required field as "<tag/>"
    // "%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%" and "%DESCRICAO%" are replaced.
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString QuebraLinha; // what a line break inside a filtered text becomes
};

// Builds an XML text by appending one group tag or field at a time, checking every field
// against its sizes and occurrence and collecting alerts. Field problems never throw, except
// a date value that cannot be read as a date (Exception).
class TGerador
{
public:
    QString ArquivoFormatoXML; // the XML built so far
    QString ArquivoFormatoTXT; // the TXT rendering built so far
    // TXT template lines: "<" + group id + ">", the fields as "|" + TAG + "¨" (upper case) and
    // "^ID^" where the document identifier goes. The TXT rendering runs only while it holds lines.
    QStringList LayoutArquivoTXT;
    QStringList ListaDeAlertas;
    TGeradorOpcoes Opcoes;
    QString Prefixo;             // put in front of every tag name written from now on
    QString IgnorarTagNivel;     // "|a|b|": tags beginning with an entry stay out of the path
    QString IgnorarTagIdentacao; // "|a|b|": tags beginning with an entry go one level left

    // The open groups, each as "<" + tag + ">", for the alerts.
    const QString &TagNivel() const { return m_tagNivel; }
    // The upper-cased id of the last group written (TXT rendering).
    const QString &IDNivel() const { return m_idNivel; }

    // A start tag, or an end tag when the text begins with "/". The text may carry attributes
    // after the name; it is written as given. In the TXT rendering the id's records are added
    // and the first attribute fills the field of its name.
    void wGrupo(const QString &tag, const QString &id = {}, bool identar = true);
    // One field: the value formatted by its kind and checked against its sizes and occurrence
    // (negative: skip; 0 optional; 1 required; above 1 optional, but a zero number is written).
    // The attribute text goes raw into the start tag: only text the program builds. The field
    // also fills its placeholder in the TXT rendering.
    void wCampo(TZORoTipoCampo tipo, const QString &id, const QString &tag, int minimo, int maximo, int ocorrencias,
                const QVariant &valor, const QString &descricao = {}, bool parseTextoXML = true,
                const QString &atributo = {});
    // A CPF field for 1 to 11 letters and digits, a CNPJ field otherwise.
    void wCampoCNPJCPF(const QString &id1, const QString &id2, const QString &cnpjCpf, bool obrigatorio = true,
                       bool preencheZeros = true);
    // Empty required element for a country other than Brazil (1058).
    void wCampoCNPJ(const QString &id, const QString &cnpj, int cPais, bool obrigatorio);
    void wCampoCPF(const QString &id, const QString &cpf, int cPais, bool obrigatorio);
    // One alert line in FormatoAlerta; a blank alert adds nothing.
    void wAlerta(const QString &id, const QString &tag, const QString &descricao, const QString &alerta);
    // Appends raw text: only text the program builds.
    void wTexto(const QString &texto);
    // Writes the XML (or TXT) text and a line break to the file as UTF-8, whole or not at all
    // (GravaArquivo: throws EArquivoNaoGravado).
    bool SalvarArquivo(const QString &caminhoArquivo, TzcnFormatoGravacao formato = fgXML) const;

    // TXT rendering; none of them does anything while LayoutArquivoTXT is empty.
    // Appends the layout lines of the group id (none for an empty id), which becomes IDNivel.
    void gtNivel(const QString &id);
    // Fills the first placeholder of the tag in every record of IDNivel that still has it. Line
    // breaks inside the content become blanks, so a record stays one line.
    void gtCampo(const QString &tag, const QString &conteudoProcessado);
    // After the last field: drops records that received no field, puts the document id in
    // place of "^ID^", empties the placeholders left and strips the group markers.
    void gtAjustarRegistros(const QString &id);

private:
    void Escreve(const QString &texto);
    QString Recuo() const;
    QString m_tagNivel;
    QString m_idNivel;
};

// The filter of free-text fields: accents removed (when asked), Windows-1252 with "?" for
// what it cannot hold, the five XML characters escaped, runs of blanks collapsed (when
// asked), line breaks replaced by quebraLinha (when asked), trimmed.
QString PrepararTextoXml(bool retirarEspacos, const QString &texto, bool retirarAcentos,
                         bool substituirQuebrasLinha = true, const QString &quebraLinha = {});
