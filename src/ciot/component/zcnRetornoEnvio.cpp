/*
 * Turns the XML answer of an eFrete call into the fields of the TRetEnvio record, and picks the
 * reader for each provider. LerXml resets the reader's group and dispatches on Integradora;
 * LerRetorno_eFrete then descends through the answer by level: 1 for the response element, 2 for
 * the result, 3 for its groups, 4 and 5 for what those contain. The reader is stateful: a field is
 * read from the group last extracted, so fields that sit directly in the result must be read
 * before a level 3 group is opened. The strict converters raise on bad text, and the catch at the
 * end turns that into a false result.
 */
#include "zcnRetornoEnvio.h"

#include "Exception.h"

#include <array>
#include <exception>

using namespace Qt::StringLiterals;

namespace {
// Answer element names and result element names, each list in trying order.
constexpr std::array<const char16_t *, 16> kRespostas = {
    u"LoginResponse",
    u"LogoutResponse",
    u"GravarResponse",
    u"AdicionarOperacaoTransporteResponse",
    u"RetificarOperacaoTransporteResponse",
    u"CancelarOperacaoTransporteResponse",
    u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoClienteResponse",
    u"ObterOperacaoTransportePdfResponse",
    u"AdicionarViagemResponse",
    u"AdicionarPagamentoResponse",
    u"CancelarPagamentoResponse",
    u"EncerrarOperacaoTransporteResponse",
    u"ConsultarTipoCargaResponse",
    u"AlterarDataLiberacaoPagamentoResponse",
    u"RegistrarPagamentoQuitacaoResponse",
    u"RegistrarQuantidadeDaMercadoriaNoDesembarqueResponse",
};
// Searched independently of kRespostas, not paired by index, which is why the differing order of
// the last two entries does no harm. A new operation needs its name in both lists: without the
// response name the read returns false, without the result name it returns true with nothing
// filled in.
constexpr std::array<const char16_t *, 16> kResultados = {
    u"LoginResult",
    u"LogoutResult",
    u"GravarResult",
    u"AdicionarOperacaoTransporteResult",
    u"RetificarOperacaoTransporteResult",
    u"CancelarOperacaoTransporteResult",
    u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoClienteResult",
    u"ObterOperacaoTransportePdfResult",
    u"AdicionarViagemResult",
    u"AdicionarPagamentoResult",
    u"CancelarPagamentoResult",
    u"EncerrarOperacaoTransporteResult",
    u"ConsultarTipoCargaResult",
    u"AlterarDataLiberacaoPagamentoResult",
    u"RegistrarQuantidadeDaMercadoriaNoDesembarqueResult",
    u"RegistrarPagamentoQuitacaoResult",
};

// "true"/"false" in any case, or a whole number (0 false); anything else raises.
bool BooleanoDeTexto(const QString &texto)
{
    // Surrounding blanks are ignored. An empty text is neither word nor number and therefore
    // raises, while any non-zero number, such as 2 or -1, counts as true.
    const QString t = texto.trimmed();
    if (t.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok)
        throw Exception(u"'%1' não é um valor booleano válido"_s.arg(texto));
    return n != 0;
}

// A whole number written in the text; anything else raises.
int InteiroDeTexto(const QString &texto)
{
    // Unlike CampoInteiro, this does not let a bad value pass as a number: empty text, letters or
    // a value beyond the range of int all raise.
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(u"'%1' não é um valor inteiro válido"_s.arg(texto));
    return n;
}

// If the value read cannot be converted to a TDateTime, QVariant hands back a default-constructed
// one instead of raising.
TDateTime Data(TLeitor &l, TZORoTipoCampo tipo, const QString &tag)
{
    return l.rCampo(tipo, tag).value<TDateTime>();
}

// Endereco and Telefones (levels n and n + 1) of an owner or driver.
void LerEnderecoETelefones(TLeitor &l, int nivel, TEndereco &e, TTelefones &t)
{
    // A group that is not found leaves its fields as they were; nothing is reset here.
    if (!l.rExtrai(nivel, u"Endereco"_s).isEmpty()) {
        e.Bairro = CampoTexto(l, u"Bairro"_s);
        e.Rua = CampoTexto(l, u"Rua"_s);
        e.Numero = CampoTexto(l, u"Numero"_s);
        e.Complemento = CampoTexto(l, u"Complemento"_s);
        e.CEP = CampoTexto(l, u"CEP"_s);
        e.CodigoMunicipio = CampoInteiro(l, u"CodigoMunicipio"_s);
    }
    if (!l.rExtrai(nivel, u"Telefones"_s).isEmpty()) {
        // Ties each element name to the phone object it fills. The pointers refer to the caller's
        // TTelefones, so the loop writes straight into the record.
        const std::array<std::pair<const char16_t *, TTelefone *>, 3> fones = {
            {{u"Celular", &*t.Celular}, {u"Fixo", &*t.Fixo}, {u"Fax", &*t.Fax}}};
        for (const auto &[nome, fone] : fones) {
            // This extraction also moves the reader onto the phone, which the two reads below
            // depend on. A phone that is absent is skipped and the next one is still tried.
            if (l.rExtrai(nivel + 1, QString::fromUtf16(nome)).isEmpty())
                continue;
            fone->DDD = CampoInteiro(l, u"DDD"_s);
            fone->Numero = CampoInteiro(l, u"Numero"_s);
        }
    }
}
} // namespace

// Both objects are created here and live as long as this one, so Leitor and RetEnvio can return
// references without a null check.
TRetornoEnvio::TRetornoEnvio() : m_leitor(std::make_unique<TLeitor>()), m_retEnvio(std::make_unique<TRetEnvio>())
{ }

TRetornoEnvio::~TRetornoEnvio() = default;

bool TRetornoEnvio::LerXml()
{
    m_leitor->Grupo = m_leitor->Arquivo;
    // iNone, like a value without a case, falls out of the switch and returns false with the
    // record untouched.
    switch (Integradora) {
    case ieFrete: return LerRetorno_eFrete();
    case iRepom: return LerRetorno_Repom();
    case iPamcard: return LerRetorno_Pamcard();
    case iANTT: return LerRetorno_ANTT();
    case iNone: break;
    }
    return false;
}

bool TRetornoEnvio::LerRetorno_eFrete()
{
    TLeitor &l = *m_leitor;
    TRetEnvio &r = *m_retEnvio;
    bool achou = false;
    // Stops at the first name found, leaving the reader on that element for the level 2 search.
    for (const char16_t *nome : kRespostas)
        if (!l.rExtrai(1, QString::fromUtf16(nome)).isEmpty()) {
            achou = true;
            break;
        }
    if (!achou)
        return false;
    achou = false;
    for (const char16_t *nome : kResultados)
        if (!l.rExtrai(2, QString::fromUtf16(nome)).isEmpty()) {
            achou = true;
            break;
        }
    // A response element without a known result still counts as read: the return is true although
    // no field was set.
    if (!achou)
        return true;

    try {
        // A missing or unreadable version reads 0 and the rest of the answer is still read.
        bool ok = false;
        const int versao = CampoTexto(l, u"Versao"_s).trimmed().toInt(&ok);
        r.Versao = ok ? versao : 0;
        r.Sucesso = CampoTexto(l, u"Sucesso"_s);
        r.ProtocoloServico = CampoTexto(l, u"ProtocoloServico"_s);
        r.Token = CampoTexto(l, u"Token"_s);
        // The PDF arrives as Base64 text, which is plain ASCII, so Latin-1 loses nothing. The
        // field holds the encoded text for a moment and the decoded bytes afterwards.
        r.PDF = l.rCampo(tcEsp, u"Pdf"_s).toString().toLatin1();
        if (!r.PDF.isEmpty())
            r.PDF = QByteArray::fromBase64(r.PDF);
        // Emptied on each read that gets this far, so a file name from an earlier read does not
        // stay beside the new PDF.
        r.PDFNomeArquivo.clear();
        r.CodigoIdentificacaoOperacao = CampoTexto(l, u"CodigoIdentificacaoOperacao"_s);
        r.Data = Data(l, tcDatHor, u"Data"_s);
        r.Protocolo = CampoTexto(l, u"Protocolo"_s);
        r.DataRetificacao = Data(l, tcDatHor, u"DataRetificacao"_s);
        r.QuantidadeViagens = CampoInteiro(l, u"QuantidadeViagens"_s);
        r.QuantidadePagamentos = CampoInteiro(l, u"QuantidadePagamentos"_s);
        r.IdPagamentoCliente = CampoTexto(l, u"IdPagamentoCliente"_s);
        r.ValorLiquido = l.rCampo(tcDe2, u"ValorLiquido"_s).toDouble();
        r.ValorQuebra = l.rCampo(tcDe2, u"ValorQuebra"_s).toDouble();
        r.ValorDiferencaDeFrete = l.rCampo(tcDe2, u"ValorDiferencaDeFrete"_s).toDouble();
        // The default is set first and replaced only when the answer has a state text, so the
        // converter is not given an empty string. The owner type, wheel type, body type and cargo
        // description below follow the same pattern.
        r.EstadoCiot = ecEmViagem;
        const QString estado = CampoTexto(l, u"EstadoCiot"_s);
        if (!estado.isEmpty())
            r.EstadoCiot = StrTotpEstadoCIOT(estado);

        // From here on the reader leaves the result itself. A new field lying directly in the
        // result belongs above this line.
        if (!l.rExtrai(3, u"Proprietario"_s).isEmpty()) {
            TGravarProprietario &p = *r.Proprietario;
            p.CNPJ = CampoTexto(l, u"CNPJ"_s);
            p.RazaoSocial = CampoTexto(l, u"RazaoSocial"_s);
            p.RNTRC = CampoTexto(l, u"RNTRC"_s);
            p.Tipo = tpTAC;
            const QString tipo = CampoTexto(l, u"Tipo"_s);
            if (!tipo.isEmpty())
                p.Tipo = StrToTpTipoProprietario(tipo);
            // Must hold a readable boolean once the owner group exists. An empty text raises and
            // ends the whole read with false: CNPJ, RazaoSocial, RNTRC and Tipo stay set, but the
            // address and the later groups, Excecao included, are not read.
            p.TACouEquiparado = BooleanoDeTexto(CampoTexto(l, u"TACouEquiparado"_s));
            p.DataValidadeRNTRC = Data(l, tcDat, u"DataValidadeRNTRC"_s);
            p.RNTRCAtivo = BooleanoDeTexto(CampoTexto(l, u"RNTRCAtivo"_s));
            LerEnderecoETelefones(l, 4, *p.Endereco, *p.Telefones);
        }
        if (!l.rExtrai(3, u"Veiculo"_s).isEmpty()) {
            TGravarVeiculo &v = *r.Veiculo;
            v.Placa = CampoTexto(l, u"Placa"_s);
            v.Renavam = CampoTexto(l, u"Renavam"_s);
            v.Chassi = CampoTexto(l, u"Chassi"_s);
            v.RNTRC = CampoTexto(l, u"RNTRC"_s);
            v.NumeroDeEixos = CampoInteiro(l, u"NumeroDeEixos"_s);
            v.CodigoMunicipio = CampoInteiro(l, u"CodigoMunicipio"_s);
            v.Marca = CampoTexto(l, u"Marca"_s);
            v.Modelo = CampoTexto(l, u"Modelo"_s);
            v.AnoFabricacao = CampoInteiro(l, u"AnoFabricacao"_s);
            v.AnoModelo = CampoInteiro(l, u"AnoModelo"_s);
            v.Cor = CampoTexto(l, u"Cor"_s);
            v.Tara = CampoInteiro(l, u"Tara"_s);
            v.CapacidadeKg = CampoInteiro(l, u"CapacidadeKg"_s);
            v.CapacidadeM3 = CampoInteiro(l, u"CapacidadeM3"_s);
            v.TipoRodado = TpTipoRodado::trNaoAplicavel;
            const QString rodado = CampoTexto(l, u"TipoRodado"_s);
            if (!rodado.isEmpty())
                v.TipoRodado = StrToTpTipoRodado(rodado);
            v.TipoCarroceria = TpTipoCarroceria::tcNaoAplicavel;
            const QString carroceria = CampoTexto(l, u"TipoCarroceria"_s);
            if (!carroceria.isEmpty())
                v.TipoCarroceria = StrToTpTipoCarroceria(carroceria);
        }
        if (!l.rExtrai(3, u"Motorista"_s).isEmpty()) {
            TGravarMotorista &m = *r.Motorista;
            m.CPF = CampoTexto(l, u"CPF"_s);
            m.Nome = CampoTexto(l, u"Nome"_s);
            m.CNH = CampoTexto(l, u"CNH"_s);
            m.DataNascimento = Data(l, tcDat, u"DataNascimento"_s);
            m.NomeDeSolteiraDaMae = CampoTexto(l, u"NomeDeSolteiraDaMae"_s);
            LerEnderecoETelefones(l, 4, *m.Endereco, *m.Telefones);
        }
        // Appends one message per string element of the named group. Occurrences are counted from
        // 1, and the loop ends at the first index for which nothing is extracted; the extraction
        // in the loop condition also positions the reader for the field read in its body.
        const auto mensagens = [&](const QString &grupo, TMensagemCollection &lista) {
            if (l.rExtrai(3, grupo).isEmpty())
                return;
            for (int i = 1; !l.rExtrai(4, u"string"_s, {}, i).isEmpty(); ++i)
                lista.New().Mensagem = l.rCampo(tcStr, u"string"_s).toString();
        };
        mensagens(u"DocumentoViagem"_s, *r.DocumentoViagem);
        mensagens(u"DocumentoPagamento"_s, *r.DocumentoPagamento);
        if (!l.rExtrai(3, u"TipoCargas"_s).isEmpty()) {
            for (int i = 1; !l.rExtrai(4, u"TipoCarga"_s, {}, i).isEmpty(); ++i) {
                TConsultaTipoCargaCollectionItem &item = r.TipoCarga->New();
                // The item is already in the list when its code is converted, so a code that is
                // not a whole number ends the read and leaves that unfinished item as the last
                // one.
                item.Codigo = InteiroDeTexto(CampoTexto(l, u"CodigoTipoCarga"_s));
                item.Descricao = tpNaoAplicavel;
                const QString descricao = CampoTexto(l, u"DescricaoTipoCarga"_s);
                if (!descricao.isEmpty())
                    item.Descricao = StrTotpTipoCarga(descricao);
            }
        }
        // The same name is also tried at level 2 through kResultados; here it is looked for one
        // level deeper, as a group within the result.
        if (!l.rExtrai(3, u"AlterarDataLiberacaoPagamentoResult"_s).isEmpty()) {
            TAlterarDataLiberacaoPagamento &a = *r.AlterarDataLiberacaoPagamento;
            a.CodigoIdentificacaoOperacao = CampoTexto(l, u"CodigoIdentificacaoOperacao"_s);
            a.IdPagamentoCliente = CampoTexto(l, u"IdPagamentoCliente"_s);
            a.DataDeLiberacao = Data(l, tcDat, u"DataLiberacao"_s);
        }
        // An error reported by the service does not make the read fail. The method still returns
        // true, and the caller has to look at Sucesso, Codigo and Mensagem to learn how the
        // operation went.
        if (!l.rExtrai(3, u"Excecao"_s).isEmpty()) {
            r.Mensagem = CampoTexto(l, u"Mensagem"_s);
            r.Codigo = CampoTexto(l, u"Codigo"_s);
        }
    } catch (const std::exception &) {
        return false;
    }
    return true;
}
