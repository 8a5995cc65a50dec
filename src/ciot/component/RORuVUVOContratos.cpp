/*
 * Turns CIOT models into request XML and loads, saves and mails that text. A TContrato owns one
 * model, and its writer, readers and INI writer all work on it through the same pointer. GerarXML
 * is the hub: it copies the current settings into the writer, generates, and stores the text
 * through SetXMLOriginal. Assinar and LerArqIni call it each time, GravarXML and GravarStream only
 * when there is no text yet. The text held in memory keeps its secrets; they are hidden on the way
 * to a file, stream or mail. TContratos owns the contracts and repeats these operations over them.
 */
#include "RORuVUVOContratos.h"

#include "REZaVOvUtil.h"
#include "RORuVUVO.h"
#include "RORuVUVOSegredos.h"
#include "util/TextoArquivo.h"

#include <QFile>
#include <QIODevice>

using namespace Qt::StringLiterals;

namespace {
const QString kFimCIOT = u"</CIOT>"_s;

// Blanks and control characters off both ends.
QString SemBrancosNasPontas(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 0x20)
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 0x20)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

// The folder part of a file name, with its separator; empty when it has none.
QString PastaDe(const QString &nome)
{
    // Only '/' counts as a separator: "/a/b.xml" gives "/a/", and "b.xml" gives an empty folder.
    const qsizetype barra = nome.lastIndexOf(u'/');
    return barra < 0 ? QString() : nome.left(barra + 1);
}

QString SemDeclaracao(const QString &xml)
{
    QString texto = xml;
    // The byte order mark goes first, since it would keep the "<?" test below from matching. A
    // declaration without its closing "?>" is left in place.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    if (texto.startsWith(u"<?"_s)) {
        const qsizetype fim = texto.indexOf(u"?>"_s);
        if (fim >= 0)
            texto.remove(0, fim + 2);
    }
    return texto;
}
} // namespace

// ---- TContrato ---------------------------------------------------------------------------------

TContrato::TContrato(TRORuVUVO &componente)
    : m_componente(componente), m_ciot(std::make_unique<TCIOT>()), m_writer(m_ciot.get()), m_reader(m_ciot.get()),
      m_iniReader(m_ciot.get()), m_iniWriter(m_ciot.get())
{
    // The account is copied once, here. GerarXML later refreshes the provider but not the user,
    // password or hash, so changing those settings does not reach a contract that already exists.
    const TGeralConfCIOT &geral = m_componente.Configuracoes().Geral();
    m_writer.SetIntegradora(geral.Integradora);
    m_ciot->Integradora->Usuario = geral.Usuario;
    m_ciot->Integradora->Senha = geral.Senha;
    m_ciot->Integradora->Integrador = geral.HashIntegrador;
}

// Members are destroyed in reverse order of declaration, so the writer and readers go before the
// model they point to. Keep m_ciot declared ahead of them; construction needs the same order.
TContrato::~TContrato() = default;

QString TContrato::NumID() const
{
    return m_componente.Relogio().toString(u"yyyyMMddHHmmss"_s);
}

void TContrato::SetXMLOriginal(const QString &xml)
{
    m_xmlOriginal = XmlComDeclaracaoUtf8(xml);
    // Clearing matters: a signed text left from an earlier XML would otherwise be returned by
    // XMLAssinado as if it belonged to the new one.
    if (XmlEstaAssinado(m_xmlOriginal))
        m_xmlAssinado = m_xmlOriginal;
    else
        m_xmlAssinado.clear();
}

const QString &TContrato::XMLAssinado()
{
    // This getter can do real work: Assinar regenerates from the model, replaces XMLOriginal and
    // may write a file.
    if (m_xmlAssinado.isEmpty())
        Assinar();
    return m_xmlAssinado;
}

QString TContrato::NomeCompleto(const QString &nome, const QString &pasta) const
{
    // With folder "/x", the name "a.xml" gives "/x/a.xml", while "/y/a.xml" is returned unchanged
    // and the folder is ignored.
    const QString arquivo = nome.trimmed().isEmpty() ? NumID() + u"-CIOT.xml"_s : nome.trimmed();
    if (!PastaDe(arquivo).isEmpty())
        return arquivo;
    QString destino = pasta.trimmed();
    if (destino.isEmpty()) {
        TConfiguracoesCIOT &c = m_componente.Configuracoes();
        destino = c.Arquivos().GetPathCIOT(TDateTime::FromDateTime(m_componente.Relogio()), c.Geral().CNPJEmitente);
    }
    if (!destino.endsWith(u'/'))
        destino += u'/';
    return destino + arquivo;
}

QString TContrato::GerarXML()
{
    TConfiguracoesCIOT &c = m_componente.Configuracoes();
    // Settings are read again on each call, so changes to provider, format or environment take
    // effect at the next generation. They must all be in place before GerarXml runs.
    m_writer.SetIntegradora(c.Geral().Integradora);
    TCIOTWClass &writer = m_writer.CIOTWClass();
    TGeradorOpcoes &opcoes = writer.Gerador().Opcoes;
    opcoes.FormatoAlerta = c.Geral().FormatoAlerta();
    opcoes.RetirarAcentos = c.Geral().RetirarAcentos;
    opcoes.RetirarEspacos = c.Geral().RetirarEspacos;
    opcoes.IdentarXML = c.Geral().IdentarXML;
    writer.Ambiente = c.WebServices().AmbienteCodigo();
    AplicaFusoHorario(c.WebServices().TimeZoneConf);

    m_writer.GerarXml();
    SetXMLOriginal(writer.Gerador().ArquivoFormatoXML);
    // A contract that already has a file gets a fresh time-stamped name in the same folder:
    // "/x/old.xml" becomes "/x/<NumID>-CIOT.xml". Without a folder part, the CIOT folder is used.
    if (!NomeArq.isEmpty())
        NomeArq = NomeCompleto({}, PastaDe(NomeArq));
    m_alertas = writer.Gerador().ListaDeAlertas.join(u"\r\n"_s);
    return m_xmlOriginal;
}

void TContrato::Assinar()
{
    // GerarXML empties m_xmlAssinado for an unsigned text, so the assignment has to come after it,
    // as it does here. The two members then differ only in the declaration.
    m_xmlAssinado = XmlComDeclaracaoUtf8(GerarXML());
    m_xmlOriginal = SemDeclaracao(m_xmlAssinado);
    if (m_componente.Configuracoes().Arquivos().Salvar) {
        const QString nome = NomeArq.isEmpty() ? NomeCompleto({}, {}) : NomeArq;
        m_componente.Gravar(nome, OcultarSegredosCIOT(m_xmlOriginal), {}, true);
    }
}

bool TContrato::LerXML(const QString &xml)
{
    SetXMLOriginal(xml);
    // The answer readers decode field texts themselves: the text goes in as it stands.
    m_reader.Leitor().Arquivo = xml;
    return m_reader.LerXml();
}

bool TContrato::LerArqIni(const QString &iniString)
{
    TConfiguracoesCIOT &c = m_componente.Configuracoes();
    m_iniReader.VersaoDF = c.Geral().VersaoDF;
    // The INI reader takes 0 for production and 1 for any other environment.
    m_iniReader.Ambiente = c.WebServices().Ambiente == taProducao ? 0 : 1;
    m_iniReader.tpEmis = c.Geral().FormaEmissaoCodigo();
    m_iniReader.LerIni(iniString);
    GerarXML();
    return true;
}

bool TContrato::GravarXML(const QString &nomeArquivo, const QString &pathArquivo)
{
    // An existing text is saved as it stands; edits made to the model since then need a GerarXML
    // call first.
    if (m_xmlOriginal.isEmpty())
        GerarXML();
    // Named after generation, because GerarXML would replace a name set earlier. NomeArq stays
    // changed even when Gravar returns false.
    NomeArq = NomeCompleto(nomeArquivo, pathArquivo);
    return m_componente.Gravar(NomeArq, OcultarSegredosCIOT(m_xmlOriginal), {}, true);
}

bool TContrato::GravarStream(QByteArray &destino)
{
    if (m_xmlOriginal.isEmpty())
        GerarXML();
    destino = OcultarSegredosCIOT(m_xmlOriginal).toUtf8();
    return true;
}

void TContrato::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem, bool,
                            const QStringList &sCC, const QStringList &anexos, const QStringList &sReplyTo)
{
    // Checked first, so nothing is generated when there is no mail component.
    if (!m_componente.MAIL())
        throw ERORuVUVOException(u"Componente ZORoMail não associado"_s);
    QByteArray dados;
    GravarStream(dados);
    m_componente.EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, dados, NumID() + u"-CIOT.xml"_s, sReplyTo, {});
}

// ---- TContratos --------------------------------------------------------------------------------

TContratos::TContratos(TRORuVUVO &componente) : m_componente(componente)
{ }
TContratos::~TContratos() = default;

TContrato &TContratos::Add()
{
    // The items are held by pointer, so a returned reference survives later additions; Clear ends
    // it.
    m_itens.push_back(std::make_unique<TContrato>(m_componente));
    return *m_itens.back();
}

TContrato &TContratos::Insert(int indice)
{
    // An index equal to Count() is allowed and appends.
    if (indice < 0 || indice > Count())
        throw EArgumentOutOfRange(u"Índice fora dos limites da lista: %1 (itens: %2)"_s.arg(indice).arg(Count()));
    auto it = m_itens.insert(m_itens.begin() + indice, std::make_unique<TContrato>(m_componente));
    return **it;
}

TContrato &TContratos::Items(int indice) const
{
    if (indice < 0 || indice >= Count())
        throw EArgumentOutOfRange(u"Índice fora dos limites da lista: %1 (itens: %2)"_s.arg(indice).arg(Count()));
    return *m_itens[std::size_t(indice)];
}

QString TContratos::GetNamePath() const
{
    return u"Contrato"_s;
}

void TContratos::GerarCIOT()
{
    for (const auto &c : m_itens)
        c->GerarXML();
}

void TContratos::Assinar()
{
    for (const auto &c : m_itens)
        c->Assinar();
}

bool TContratos::LoadFromString(const QString &xml, bool gerarCIOT)
{
    QString resto = xml;
    // Cuts after each closing tag: "<CIOT>1</CIOT> <CIOT>2</CIOT>rest" adds two contracts and
    // drops "rest". Contracts already in the list stay, so a text without the tag still returns
    // true when the list was not empty.
    for (qsizetype fim = resto.indexOf(kFimCIOT); fim >= 0; fim = resto.indexOf(kFimCIOT)) {
        const QString peca = resto.left(fim + kFimCIOT.size());
        resto = SemBrancosNasPontas(resto.mid(fim + kFimCIOT.size()));
        TContrato &contrato = Add();
        contrato.LerXML(peca);
        if (gerarCIOT)
            contrato.GerarXML();
    }
    return Count() > 0;
}

bool TContratos::LoadFromStream(QIODevice &stream, bool gerarCIOT)
{
    // Reads from the start whatever the current position, so the stream must be open and seekable.
    stream.seek(0);
    return LoadFromString(DecodificaTextoArquivo(stream.readAll()), gerarCIOT);
}

bool TContratos::LoadFromFile(const QString &caminhoArquivo, bool gerarCIOT)
{
    QFile arquivo(caminhoArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível ler o arquivo %1: %2"_s.arg(caminhoArquivo, arquivo.errorString()));
    // Marks where the new contracts begin, so earlier ones keep their own file names.
    const int antes = Count();
    const bool ok = LoadFromString(DecodificaTextoArquivo(arquivo.readAll()), gerarCIOT);
    // The name is set only after loading; during it, GerarXML would have swapped it for a
    // time-stamped one.
    if (ok)
        for (int i = antes; i < Count(); ++i)
            Items(i).NomeArq = caminhoArquivo;
    return ok;
}

bool TContratos::LoadFromIni(const QString &iniString)
{
    Add().LerArqIni(iniString);
    return Count() > 0;
}

QString TContratos::GerarIni() const
{
    return m_itens.empty() ? QString() : m_itens.front()->GerarCIOTIni();
}

bool TContratos::GravarXML(const QString &pathNomeArquivo)
{
    // "/out/a.xml" splits into "/out/" and "a.xml". A path ending in '/' leaves the name empty,
    // and each contract then makes its own from NumID.
    const QString pasta = PastaDe(pathNomeArquivo);
    const QString nome = pathNomeArquivo.mid(pasta.size());
    for (const auto &c : m_itens)
        if (!c->GravarXML(nome, pasta))
            return false;
    return true;
}
