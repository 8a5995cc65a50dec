/*
 * Writes a whole MDF-e as XML from the model in m_mdfe and stores the access key, its digit and
 * its code back into that model. GerarXml checks version and model, builds the key, clears what an
 * earlier run left, and then adds infMDFe, the QR code supplement, the signature and the protocol
 * in this order. GerarInfMDFe calls the writers of the groups, which add their fields through
 * Campo, CNPJCPF and CampoDataHora. They share m_chave and m_versaoDF, so both must be set before
 * the first group is written. An unsupported version or an unreadable model number throws, while
 * doubtful field values only add alerts.
 */
#include "documento/ROZaZEDo.XmlWriter.h"

#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.XmlWriter.Textos.h"
#include "util/FiltroTexto.h"
#include "util/FusoHorario.h"
#include "zcnConversao.h"

using namespace Qt::StringLiterals;
using namespace TextosXmlWriter;

namespace {

QString Versao(double versao)
{
    // Two decimals in each case, so 3.0 becomes 3.00. QString::number does not follow the locale,
    // so the separator stays a point.
    return QString::number(versao, 'f', 2);
}
} // namespace

TMDFeXmlWriter::TMDFeXmlWriter(TMDFe &mdfe) : m_mdfe(mdfe)
{
    // These are starting values that can be changed through Opcoes() before GerarXml. With them,
    // municipality names and codes go out as the model has them, no IE is validated, and a
    // signature is written only if all three of its values are present.
    TMDFeXmlWriterOptions &opcoes = Opcoes();
    opcoes.AjustarTagNro = false;
    opcoes.GerarTagIPIparaNaoTributado = true;
    opcoes.NormatizarMunicipios = false;
    opcoes.GerarTagAssinatura = taSomenteSeAssinada;
    opcoes.PathArquivoMunicipios.clear();
    opcoes.ValidarInscricoes = false;
    opcoes.ValidarListaServicos = false;
    opcoes.CamposFatObrigatorios = true;
}

TMDFeXmlWriter::~TMDFeXmlWriter() = default;

// Opcoes() casts the base options to TMDFeXmlWriterOptions without a check at run time. An
// override must therefore return this type or one derived from it.
std::unique_ptr<TZORoXmlWriterOptions> TMDFeXmlWriter::CreateOptions() const
{
    return std::make_unique<TMDFeXmlWriterOptions>();
}

TMDFeXmlWriterOptions &TMDFeXmlWriter::Opcoes()
{
    return static_cast<TMDFeXmlWriterOptions &>(TZORoXmlWriter::Opcoes());
}

QString TMDFeXmlWriter::ObterNomeArquivo() const
{
    // The name is taken from the Id in the model, so it shows the new key only after GerarXml has
    // stored it there.
    return ExtrairChaveAcesso(m_mdfe.infMDFe.Id) + u"-MDFe.xml"_s;
}

// Creates an element and attaches it at once, so the caller fills it in its final place. Groups
// come out in the order of these calls, even those that stay empty. The caller may let the
// returned object go at the end of a loop pass; the element stays in the document.
TMDFeXmlWriter::No TMDFeXmlWriter::Grupo(TZORoXmlNode &pai, const QString &tag)
{
    No grupo = CreateElement(tag);
    pai.AppendChildUnwrapped(*grupo);
    return grupo;
}

void TMDFeXmlWriter::Campo(TZORoXmlNode &pai, TZORoTipoCampo tipo, const QString &id, const QString &tag,
                           int minimo, int maximo, int ocorrencia, const QVariant &valor,
                           const QString &descricao)
{
    // GerarCampo can return nothing, and then no element is written. The test has to come before
    // the pointer is used.
    if (const No campo = GerarCampo(tipo, id, tag, minimo, maximo, ocorrencia, valor, descricao))
        pai.AppendChildUnwrapped(*campo);
}

void TMDFeXmlWriter::CNPJCPF(TZORoXmlNode &pai, const QString &idCNPJ, const QString &idCPF,
                             const QString &documento, bool obrigatorio)
{
    // The schemas' CNPJ takes upper-case letters only.
    const qsizetype antes = ListaDeAlertas().size();
    auto elemento = GerarCNPJCPF(idCNPJ, idCPF, documento.toUpper(), obrigatorio);
    if (!elemento)
        return;
    // An alert raised inside GerarCNPJCPF shows only as a longer list, so growth since antes marks
    // this element as one that has an alert.
    if (ListaDeAlertas().size() > antes)
        CampoDoElemento(*elemento).alertado = true;
    pai.AppendChildUnwrapped(*elemento);
}

void TMDFeXmlWriter::LimiteOcorrencias(int quantidade, int limite, const QString &id, const QString &tag)
{
    // A count equal to the limit is still allowed. This method only reports and removes nothing.
    if (quantidade > limite)
        wAlerta(id, tag, {}, kMaximoOcorrencias.arg(limite));
}

bool TMDFeXmlWriter::ForaDoLeiaute300(bool temDados, const QString &id, const QString &tag)
{
    if (!Versao300())
        return false;
    if (temDados)
        wAlerta(id, tag, {}, kForaDoLeiaute);
    return true;
}

QString TMDFeXmlWriter::DataHoraComFuso(TDateTime momento, std::optional<int> offsetLido) const
{
    // The time is expressed in the zone of the state in Ide.cUF. Its 19 characters of date and
    // time plus an offset of 6, such as -03:00, give the 25 that CampoDataHora asks for.
    const TDataHoraComOffset d = DataHoraNoFusoDaUF(CodigoIBGEToSiglaUF(m_mdfe.Ide.cUF), momento, offsetLido);
    return d.momento.ToDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s) + d.offset;
}

void TMDFeXmlWriter::CampoDataHora(TZORoXmlNode &pai, const QString &id, const QString &tag, int ocorrencia,
                                   TDateTime valor, std::optional<int> offsetLido, const QString &descricao)
{
    // Layout 3.00 takes the time as text with its offset, the older one as a plain date and time
    // of 19 characters. An unset date is passed as empty text and not formatted, which leaves the
    // decision to ocorrencia.
    if (Versao300())
        Campo(pai, tcStr, id, tag, 25, 25, ocorrencia,
              valor.IsDateZero() ? QString() : DataHoraComFuso(valor, offsetLido), descricao);
    else
        Campo(pai, tcDatHor, id, tag, 19, 19, ocorrencia, QVariant::fromValue(valor), descricao);
}

bool TMDFeXmlWriter::GerarXml()
{
    bool versaoConhecida = false;
    // The checks that can throw come before the lists are cleared and the model is changed, so a
    // call refused here leaves the alerts and key of the last run as they were.
    const TVersaoMDFe versao = DblToVersaoMDFe(versaoConhecida, m_mdfe.infMDFe.versao);
    if (!versaoConhecida)
        throw EREZaVOvException(u"Versão do MDF-e não suportada: \"%1\""_s.arg(m_mdfe.infMDFe.versao));

    TIde &ide = m_mdfe.Ide;
    bool modeloOk = false;
    const int modelo = ide.modelo.trimmed().toInt(&modeloOk);
    if (!modeloOk)
        throw EREZaVOvException(u"Modelo do documento inválido: \"%1\""_s.arg(ide.modelo));
    // 0 and -1 ask for a new code; anything else outside eight digits is refused aloud.
    const bool codigoInvalido = ide.cMDF < -1 || ide.cMDF > 99999999;
    // The key's year and month are those of the dhEmi written.
    const TDateTime emissao = versao == TVersaoMDFe::ve300
        ? DataHoraNoFusoDaUF(CodigoIBGEToSiglaUF(ide.cUF), ide.dhEmi, ide.offsetDhEmi).momento
        : ide.dhEmi;
    // The key is built before the old state is cleared. A refused code such as 123456789, with
    // nine digits, goes in as 0 and so asks for a new one.
    const QString chave =
        MontarChaveDFe(ide.cUF, emissao, m_mdfe.emit_.CNPJCPF, ide.serie, ide.nMDF,
                       TipoEmissaoToStr(ide.tpEmis).toInt(), codigoInvalido ? 0 : ide.cMDF, modelo, -1);
    // What an earlier call left behind must go before the first alert of this one; otherwise a
    // second run would report old alerts again.
    ListaDeAlertas().clear();
    m_campos.clear();
    m_ultimoCampo.clear();
    m_tagsAlertadas.clear();
    m_versaoDF = versao;
    // This alert has to wait until the list is cleared, or it would be lost. It must also come
    // before ide.cMDF is overwritten below, because it shows the refused number.
    if (codigoInvalido)
        wAlerta(u"#10"_s, u"cMDF"_s, u"Código do Documento Fiscal"_s,
                kConteudoInvalido + u" ["_s + QString::number(ide.cMDF) + u"], novo código gerado"_s);
    m_chave = chave;
    m_mdfe.infMDFe.Id = u"MDFe"_s + m_chave;
    // Digit and code are read back from the finished key. GerarIde writes them from here, so the
    // ide group agrees with the key even if a new code was drawn.
    ide.cDV = ExtrairDigitoChave(m_mdfe.infMDFe.Id);
    ide.cMDF = ExtrairCodigoChave(m_mdfe.infMDFe.Id);

    NovoDocumento();
    const QString ns = kNamespaceMDFe.toString();
    auto raizMDFe = Document().CreateElement(u"MDFe"_s, ns);
    // The plain pointer is taken before ownership moves into the document. raizMDFe is empty after
    // the move, while mdfe still leads to the element to be filled.
    TZORoXmlNode *mdfe = raizMDFe.get();
    // A protocol number decides the root: with one, MDFe becomes the first child of mdfeProc and
    // the protocol is added at the end; without one, MDFe is the root itself.
    const bool processado = !m_mdfe.procMDFe.nProt.isEmpty();
    TZORoXmlNode *mdfeProc = nullptr;
    if (processado) {
        auto proc = Document().CreateElement(u"mdfeProc"_s, ns);
        proc->SetAttribute(u"versao"_s, Versao(m_mdfe.infMDFe.versao));
        proc->AppendChild(std::move(raizMDFe));
        mdfeProc = proc.get();
        Document().SetRoot(std::move(proc));
    } else {
        Document().SetRoot(std::move(raizMDFe));
    }

    GerarInfMDFe(*mdfe);
    if (!m_mdfe.infMDFeSupl.qrCodMDFe.isEmpty())
        mdfe->AppendChild(GerarInfMDFeSupl());
    if (GeraAssinatura()) {
        // The reference must repeat the Id attribute of infMDFe, so both are made from m_chave.
        m_mdfe.signature.URI = u"#MDFe"_s + m_chave;
        mdfe->AppendChild(GerarSignature(m_mdfe.signature));
    }
    if (processado)
        mdfeProc->AppendChild(GerarProtMDFe());
    // Called last, when signature and protocol are in place and the tree is complete.
    ConferirEsquema();
    return true;
}

bool TMDFeXmlWriter::GeraAssinatura()
{
    const TSignature &s = m_mdfe.signature;
    const bool todos = !s.DigestValue.isEmpty() && !s.SignatureValue.isEmpty() && !s.X509Certificate.isEmpty();
    const bool nenhum = s.DigestValue.isEmpty() && s.SignatureValue.isEmpty() && s.X509Certificate.isEmpty();
    switch (Opcoes().GerarTagAssinatura) {
    case taSempre: return true;
    case taNunca: return false;
    case taSomenteSeAssinada: return todos;
    case taSomenteParaNaoAssinada: return nenhum;
    }
    return false;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarInfMDFeSupl()
{
    auto supl = CreateElement(u"infMDFeSupl"_s);
    auto qrCode = GerarCampo(tcStr, u"#318"_s, u"qrCodMDFe"_s, 50, 1000, 1, m_mdfe.infMDFeSupl.qrCodMDFe,
                             u"Texto do QR-Code para consulta"_s, false);
    if (qrCode) {
        // The text as CDATA; a "]]>" inside it ends one section and the next one goes on.
        const QStringList partes = qrCode->Content().split(u"]]>"_s);
        auto cdata = CreateElement(u"qrCodMDFe"_s);
        // The separator is divided between neighbours: a]]>b becomes one section with a]] and a
        // second with >b, which a parser joins to the old text. Text without the separator gives a
        // single section.
        for (qsizetype i = 0; i < partes.size(); ++i)
            cdata->AppendChild(Document().CreateCDATA((i > 0 ? u">"_s : QString()) + partes[i]
                                                      + (i + 1 < partes.size() ? u"]]"_s : QString())));
        // The new element takes over what was recorded for the one GerarCampo made. This must
        // happen before the next line replaces qrCode, as the old handle is needed to find the
        // record.
        CampoDoElemento(*cdata) = CampoOuVazio(qrCode->Handle());
        qrCode = std::move(cdata);
    }
    supl->AppendChild(std::move(qrCode));
    return supl;
}

void TMDFeXmlWriter::GerarInfMDFe(TZORoXmlNode &mdfe)
{
    const No infMDFe = Grupo(mdfe, u"infMDFe"_s);
    infMDFe->SetAttribute(u"Id"_s, u"MDFe"_s + m_chave);
    infMDFe->SetAttribute(u"versao"_s, Versao(m_mdfe.infMDFe.versao));
    infMDFe->AppendChild(GerarIde());
    infMDFe->AppendChild(GerarEmit());
    infMDFe->AppendChild(GerarInfModal());
    GerarInfDoc(*infMDFe);
    // Insurance and main product exist only in 3.00 and stand between the documents and the
    // totals. A product without xProd counts as absent.
    if (Versao300()) {
        GerarSeg(*infMDFe);
        if (!m_mdfe.prodPred.xProd.isEmpty())
            infMDFe->AppendChild(GerarProdPred());
    }
    infMDFe->AppendChild(GerarTot());
    GerarLacres(*infMDFe, m_mdfe.lacres, u"lacres"_s, u"#060"_s, u"#076"_s);
    GerarAutXML(*infMDFe);
    infMDFe->AppendChild(GerarInfAdic());
    if (Versao300())
        infMDFe->AppendChild(GerarInfRespTec());
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarIde()
{
    const TIde &ide = m_mdfe.Ide;
    auto no = CreateElement(u"ide"_s);
    TZORoXmlNode &e = *no;
    Campo(e, tcInt, u"#5"_s, u"cUF"_s, 2, 2, 1, ide.cUF, u"Código IBGE da UF"_s);
    // An unknown state code is still written; the alert is the only consequence.
    if (!CodigoUFConhecido(ide.cUF))
        wAlerta(u"#5"_s, u"cUF"_s, u"Código IBGE da UF"_s, kConteudoInvalido);
    Campo(e, tcStr, u"#6"_s, u"tpAmb"_s, 1, 1, 1, TipoAmbienteToStr(ide.tpAmb), u"Identificação do Ambiente"_s);
    Campo(e, tcStr, u"#7"_s, u"tpEmit"_s, 1, 1, 1, TpEmitenteMDFeToStr(ide.tpEmit), u"Tipo do Emitente"_s);
    // ttNenhum stands for no type given, and then the tag is left out.
    if (Versao300() && ide.tpTransp != TTransportadorMDFe::ttNenhum)
        Campo(e, tcStr, u"#7"_s, u"tpTransp"_s, 1, 1, 1, TransportadorMDFeToStr(ide.tpTransp),
              u"Tipo de Transportador"_s);
    Campo(e, tcInt, u"#7"_s, u"mod"_s, 2, 2, 1, ide.modelo, u"Modelo do Documento Fiscal"_s);
    Campo(e, tcInt, u"#8"_s, u"serie"_s, 1, 3, 1, ide.serie, u"Série do Documento Fiscal"_s);
    Campo(e, tcInt, u"#9"_s, u"nMDF"_s, 1, 9, 1, ide.nMDF, u"Numero do Documento Fiscal"_s);
    Campo(e, tcInt, u"#10"_s, u"cMDF"_s, 8, 8, 1, ide.cMDF, u"Código do Documento Fiscal"_s);
    Campo(e, tcInt, u"#11"_s, u"cDV"_s, 1, 1, 1, ide.cDV, u"Digito Verificador"_s);
    Campo(e, tcStr, u"#12"_s, u"modal"_s, 1, 1, 1, ModalMDFeToStr(ide.modal), u"Tipo de Modal"_s);
    CampoDataHora(e, u"#13"_s, u"dhEmi"_s, 1, ide.dhEmi, ide.offsetDhEmi, u"Data de emissão"_s);
    Campo(e, tcStr, u"#14"_s, u"tpEmis"_s, 1, 1, 1, TipoEmissaoToStr(ide.tpEmis), u"Tipo de Emissão"_s);
    Campo(e, tcStr, u"#16"_s, u"procEmi"_s, 1, 1, 1, ProcessoEmissaoToStr(ide.procEmi),
          u"Processo de emissão do DF-e"_s);
    Campo(e, tcStr, u"#17"_s, u"verProc"_s, 1, 20, 1, ide.verProc, u"Versão do processo de emissão"_s);
    Campo(e, tcStr, u"#18"_s, u"UFIni"_s, 2, 2, 1, ide.UFIni, u"Sigla da UF"_s);
    if (!SiglaUFValida(ide.UFIni))
        wAlerta(u"#018"_s, u"UFIni"_s, u"Sigla da UF"_s, kConteudoInvalido);
    Campo(e, tcStr, u"#19"_s, u"UFFim"_s, 2, 2, 1, ide.UFFim, u"Sigla da UF"_s);
    if (!SiglaUFValida(ide.UFFim))
        wAlerta(u"#019"_s, u"UFFim"_s, u"Sigla da UF"_s, kConteudoInvalido);
    GerarInfMunCarrega(e);
    GerarInfPercurso(e);
    // A value of zero or less counts as not set. Once set, the field is passed as required.
    if (ide.dhIniViagem.Value() > 0)
        CampoDataHora(e, u"#024a"_s, u"dhIniViagem"_s, 1, ide.dhIniViagem, ide.offsetDhIniViagem,
                      u"Data e Hora previstas de Inicio da Viagem"_s);
    // These two follow the version number itself, not the layout chosen from it.
    const bool desde300 = m_mdfe.infMDFe.versao >= 3.0;
    // Only a yes is written for these flags; a no shows as the absence of the tag.
    if (desde300 && ide.indCanalVerde == tiSim)
        Campo(e, tcStr, u"#27"_s, u"indCanalVerde"_s, 1, 1, 0, IndicadorToStr(tiSim), u"Indicador de Canal Verde"_s);
    if (desde300 && ide.indCarregaPosterior == tiSim)
        Campo(e, tcStr, u"#27"_s, u"indCarregaPosterior"_s, 1, 1, 0, IndicadorToStr(tiSim),
              u"Indicador de Carregamento Posterior"_s);
    return no;
}

void TMDFeXmlWriter::GerarInfMunCarrega(TZORoXmlNode &ide)
{
    const auto &lista = m_mdfe.Ide.infMunCarrega;
    // Each municipality gets a group of its own, and the maximum of 50 raises an alert without
    // dropping one.
    for (const auto &item : lista) {
        const No mun = Grupo(ide, u"infMunCarrega"_s);
        Campo(*mun, tcInt, u"#21"_s, u"cMunCarrega"_s, 7, 7, 1, item.cMunCarrega,
              u"Código do Município de Carregamento"_s);
        Campo(*mun, tcStr, u"#22"_s, u"xMunCarrega"_s, 2, 60, 1, item.xMunCarrega,
              u"Nome do Município de Carregamento"_s);
    }
    LimiteOcorrencias(lista.Count(), 50, u"#20"_s, u"infMunCarrega"_s);
}

void TMDFeXmlWriter::GerarInfPercurso(TZORoXmlNode &ide)
{
    const auto &lista = m_mdfe.Ide.infPercurso;
    // The states keep the order of the list, and repeated ones are written again.
    for (const auto &item : lista) {
        const No percurso = Grupo(ide, u"infPercurso"_s);
        Campo(*percurso, tcStr, u"#24"_s, u"UFPer"_s, 2, 2, 1, item.UFPer, u"Sigla da UF do percurso do veículo"_s);
    }
    LimiteOcorrencias(lista.Count(), 25, u"#24"_s, u"infPercurso"_s);
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarEmit()
{
    const Temit &emitente = m_mdfe.emit_;
    auto no = CreateElement(u"emit"_s);
    CNPJCPF(*no, u"#26"_s, u"#26a"_s, emitente.CNPJCPF);
    // Only digits remain for the field, so ISENTO becomes empty here, while the check further down
    // still sees the stored text.
    const QString ie = SomenteNumeros(emitente.IE);
    auto campoIE = GerarCampo(tcStr, u"#26"_s, u"IE"_s, 2, 14, 1, ie, u"Inscrição Estadual"_s);
    // An exempt emitter keeps no digit; 3.00 takes no empty IE, so the tag is left out.
    if (!(Versao300() && ie.isEmpty()))
        no->AppendChild(std::move(campoIE));
    // Missing is judged by the stored IE, not by ie. An exempt emitter therefore goes on to
    // ValidarInscricaoEstadual and is not reported as having no value.
    if (Opcoes().ValidarInscricoes) {
        if (emitente.IE.isEmpty())
            wAlerta(u"#26"_s, u"IE"_s, u"Inscrição Estadual"_s, kNenhumValor);
        else if (!ValidarInscricaoEstadual(emitente.IE, CodigoIBGEToSiglaUF(m_mdfe.Ide.cUF)))
            wAlerta(u"#26"_s, u"IE"_s, u"Inscrição Estadual"_s, kConteudoInvalido);
    }
    Campo(*no, tcStr, u"#22"_s, u"xNome"_s, 2, 60, 1, emitente.xNome, u"Razão social ou Nome"_s);
    Campo(*no, tcStr, u"#23"_s, u"xFant"_s, 1, 60, 0, emitente.xFant, u"Nome fantasia"_s);
    no->AppendChild(GerarEnderEmit());
    return no;
}

TMDFeXmlWriter::No TMDFeXmlWriter::GerarEnderEmit()
{
    const TenderEmit &ender = m_mdfe.emit_.enderEmit;
    // The three values are copies, so NormatizarMunicipio changes what is written and leaves the
    // model alone.
    QString uf = ender.UF;
    QString municipio = ender.xMun;
    int codigo = ender.cMun;
    NormatizarMunicipio(uf, municipio, codigo);

    auto no = CreateElement(u"enderEmit"_s);
    TZORoXmlNode &e = *no;
    Campo(e, tcStr, u"#34"_s, u"xLgr"_s, 2, 60, 1, ender.xLgr, u"Logradouro"_s);
    Campo(e, tcStr, u"#35"_s, u"nro"_s, 1, 60, 1, AjustarNumeroEndereco(Opcoes().AjustarTagNro, ender.nro),
          u"Número do Logradouro"_s);
    Campo(e, tcStr, u"#36"_s, u"xCpl"_s, 1, 60, 0, ender.xCpl, u"Complemento"_s);
    Campo(e, tcStr, u"#37"_s, u"xBairro"_s, 2, 60, 1, ender.xBairro, u"Bairro"_s);
    Campo(e, tcInt, u"#38"_s, u"cMun"_s, 7, 7, 1, codigo, u"Código IBGE do município"_s);
    if (!ConferirCodigoMunicipio(codigo))
        wAlerta(u"#29"_s, u"cMun"_s, u"Código IBGE do município"_s, kConteudoInvalido);
    Campo(e, tcStr, u"#39"_s, u"xMun"_s, 2, 60, 1, municipio, u"Nome do município"_s);
    Campo(e, tcInt, u"#40"_s, u"CEP"_s, 8, 8, 1, ender.CEP, u"CEP"_s);
    Campo(e, tcStr, u"#41"_s, u"UF"_s, 2, 2, 1, uf, u"Sigla da UF"_s);
    if (!SiglaUFValida(uf))
        wAlerta(u"#32"_s, u"UF"_s, u"Sigla da UF"_s, kConteudoInvalido);
    Campo(e, tcStr, u"#42"_s, u"fone"_s, 7, 12, 0, SomenteNumeros(ender.fone), u"Telefone"_s);
    Campo(e, tcStr, u"#43"_s, u"email"_s, 6, 60, 0, ender.email, u"Endereço de E-mail"_s);
    return no;
}

void TMDFeXmlWriter::NormatizarMunicipio(QString &uf, QString &municipio, int &codigo)
{
    if (!Opcoes().NormatizarMunicipios)
        return;
    // Only gaps are filled: a missing code is looked up from name and state, a missing name from
    // the code. If both are given nothing changes. EXTERIOR and 9999999 are kept out of the
    // lookups.
    if (codigo == 0 && municipio != u"EXTERIOR"_s) {
        codigo = ObterCodigoMunicipio(municipio, uf);
    } else if (municipio.isEmpty() && codigo != 9999999) {
        // The lookup by code also gives back the state, which replaces the one from the address so
        // that name, code and state come from the same entry.
        QString ufTabela;
        municipio = ObterNomeMunicipio(codigo, ufTabela, true);
        uf = ufTabela;
    }
}
