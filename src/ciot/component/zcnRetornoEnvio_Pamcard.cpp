/*
 * Turns a Pamcard answer, a text of key and value elements, into the fields of the return object.
 * LerRetorno_Pamcard extracts the return element, ConverterChaveValorPamcard cuts it into pairs
 * that fill a TParesPamcard, and LerPamcardOperacao chooses what to read from them by the current
 * Operacao. The pairs must all be in before a field is read, since the readers look keys up there
 * and do not search the text again. Numbered lists go through Repetir, which checks that an item
 * came before reading it. Scanning and lookups add to one shared character counter, and an
 * exception raised while reading makes LerRetorno_Pamcard return false.
 */
#include "zcnRetornoEnvio.h"

#include "Exception.h"
#include "util/FusoHorario.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

// The pairs of a Pamcard answer by key, case ignored, the first pair of a key holding: a key
// reads as the reader reads it out of the converted text, at the cost of its name and value.
class TParesPamcard
{
public:
    // The counter is kept by reference, so it must outlive this object; LerRetorno_Pamcard passes
    // a member of TRetornoEnvio. The float flag is handed to the private reader so that both
    // readers are set alike.
    TParesPamcard(bool floatIsIntString, qint64 &percorridos) : m_percorridos(percorridos)
    {
        m_conversor.FloatIsIntString = floatIsIntString;
    }

    void Conta(qsizetype caracteres) { m_percorridos += caracteres; }

    // Files the value under the case-folded key and notes which list item the key belongs to.
    // "Viagem.Ponto3.Km" is stored as "viagem.ponto3.km" and records the item "viagem.ponto3.".
    void Adiciona(const QString &chave, const QString &valor)
    {
        const QString k = chave.toCaseFolded();
        m_percorridos += k.size();
        if (!m_valores.contains(k))
            m_valores.insert(k, valor);
        // The item part of a numbered key: up to the first dot after a digit ("viagem.ponto3.").
        for (qsizetype p = 1; p < k.size(); ++p) {
            // Starting at 1 keeps k.at(p - 1) in range. The break records just the first numbered
            // part: "a1.b2.c" gives "a1." and not "a1.b2.", so TemItem cannot find a list nested
            // inside an item of another list.
            if (k.at(p) == u'.' && k.at(p - 1) >= u'0' && k.at(p - 1) <= u'9') {
                m_itens.insert(k.left(p + 1));
                break;
            }
        }
    }

    // The value of the key converted by kind; an absent key reads empty.
    QVariant Campo(TZORoTipoCampo tipo, const QString &chave)
    {
        // The name is trimmed here and folded for the lookup, so the spelling a reader uses need
        // not match the case that came in the answer.
        const QString n = chave.trimmed();
        const auto it = m_valores.constFind(n.toCaseFolded());
        // Wraps the stored value in a one-field group so that rCampo does the conversion. The tag
        // takes the requested name, not the received one, because rCampo is asked for that same
        // name: "viagem.id" with value 15 becomes "<viagem.id>15</viagem.id>". An absent key
        // leaves the group empty.
        m_conversor.Grupo = it == m_valores.cend() ? QString() : u'<' + n + u'>' + *it + u"</"_s + n + u'>';
        m_percorridos += n.size() + m_conversor.Grupo.size();
        return m_conversor.rCampo(tipo, n);
    }

    // Whether a key of item i of the list (a name with no digit before a dot) is present.
    bool TemItem(const QString &item, int i)
    {
        // The closing dot is part of the prefix, so item 1 ("viagem.ponto1.") is not taken as
        // present because item 10 came. The set is matched on the whole prefix, folded in the same
        // way as in Adiciona.
        const QString prefixo = (item + QString::number(i) + u'.').toCaseFolded();
        m_percorridos += prefixo.size();
        return m_itens.contains(prefixo);
    }

private:
    QHash<QString, QString> m_valores;
    // Prefixes such as "viagem.ponto3.", gathered while pairs are added, so that asking for an
    // item costs one hash lookup and not a pass over the keys.
    QSet<QString> m_itens;
    TLeitor m_conversor;
    // Running total of characters handled. It belongs to the caller and stays after this object is
    // gone.
    qint64 &m_percorridos;
};

namespace {
QString CampoTexto(TParesPamcard &l, const QString &chave)
{
    return l.Campo(tcStr, chave).toString();
}
int CampoInteiro(TParesPamcard &l, const QString &chave)
{
    return l.Campo(tcInt, chave).toInt();
}
double Dec(TParesPamcard &l, TZORoTipoCampo tipo, const QString &chave)
{
    return l.Campo(tipo, chave).toDouble();
}
TDateTime Dia(TParesPamcard &l, const QString &chave)
{
    return l.Campo(tcDatVcto, chave).value<TDateTime>();
}
bool FlagS(TParesPamcard &l, const QString &chave)
{
    // Just the exact text "S" is true; a lower-case "s", a longer word or an absent key gives
    // false.
    return CampoTexto(l, chave) == u"S"_s;
}
// A whole number; an empty or other text raises.
int InteiroDeTexto(TParesPamcard &l, const QString &chave)
{
    // Read as text so that the conversion flag can tell a missing number from a real 0, and so
    // that the message can quote what came.
    const QString texto = CampoTexto(l, chave);
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(u"'%1' não é um valor inteiro válido"_s.arg(texto));
    return n;
}
// A number in the fixed Brazilian form ("1234,5"); an empty or other text raises.
double NumeroDeTexto(TParesPamcard &l, const QString &chave)
{
    const QString texto = CampoTexto(l, chave);
    QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // Without this option the dot would pass as a thousands separator and "1.500" would be read as
    // 1500. With it such a text raises, while "1234,5" gives 1234.5.
    brasil.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double n = brasil.toDouble(texto.trimmed(), &ok);
    if (!ok)
        throw Exception(u"'%1' não é um valor numérico válido"_s.arg(texto));
    return n;
}
// Fills the item number into a key pattern: "viagem.posto%d.bandeira" with i = 2 gives
// "viagem.posto2.bandeira". The pattern must end in a null character, since fromUtf16 gets no
// length.
QString Chave(const char16_t *modelo, int i)
{
    return QString::fromUtf16(modelo).replace(u"%d"_s, QString::number(i));
}
// Count key n ("viagem.pedagio.pracas.quantidade"), then fill(i) for i = 1 .. n while the
// answer holds a key of item i ("<item><i>.", "viagem.pedagio.praca1."): the count never reads
// past what came. A count that is not a plain number raises; none reads no item.
template<typename F>
void Repetir(TParesPamcard &l, const QString &contagem, const QString &item, F preencher)
{
    const QString texto = CampoTexto(l, contagem).trimmed();
    if (texto.isEmpty())
        return;
    // toLongLong would accept a sign, so "+3" and "-1" are turned down before it. Text such as
    // "3,5" fails in the conversion itself, and both cases end in the same exception.
    bool ok = !texto.startsWith(u'+') && !texto.startsWith(u'-');
    const qint64 n = ok ? texto.toLongLong(&ok) : 0;
    if (!ok)
        throw Exception(u"'%1' não é um valor inteiro válido"_s.arg(texto));
    // With a count of 5 and items 1, 2 and 4 present, items 1 and 2 are filled and the loop ends
    // at the missing 3. A huge count therefore costs no more than the items that came, and i stays
    // small enough for the int casts.
    for (qint64 i = 1; i <= n; ++i) {
        if (!l.TemItem(item, i))
            break;
        preencher(int(i));
    }
}
// The same for a count key "<item>.qtde".
template<typename F>
void Repetir(TParesPamcard &l, const QString &contagem, F preencher)
{
    // Cuts the five characters of ".qtde" without checking them, so the count key must end that
    // way: "viagem.posto.qtde" leaves "viagem.posto", whose first item is "viagem.posto1.". A
    // count key of another form needs the overload that takes the item name.
    Repetir(l, contagem, contagem.chopped(QStringLiteral(".qtde").size()), preencher);
}

// Reads the posts with names and full address, for the answers of LerAdicionar and LerRoteirizar.
// LerObterCodigoIOT has its own shorter loop, which takes just the document number.
void LerPostosCompletos(TParesPamcard &l, TPostoCollection &postos)
{
    Repetir(l, u"viagem.posto.qtde"_s, [&](int i) {
        TPostoCollectionItem &p = postos.New();
        p.Bandeira = CampoTexto(l, Chave(u"viagem.posto%d.bandeira", i));
        p.DocumentoNumero = CampoTexto(l, Chave(u"viagem.posto%d.documento.numero", i));
        p.NomeFantasia = CampoTexto(l, Chave(u"viagem.posto%d.nomefantasia", i));
        p.Endereco->Bairro = CampoTexto(l, Chave(u"viagem.posto%d.endereco.bairro", i));
        p.Endereco->CEP = CampoTexto(l, Chave(u"viagem.posto%d.endereco.cep", i));
        p.Endereco->xMunicipio = CampoTexto(l, Chave(u"viagem.posto%d.endereco.cidade", i));
        p.Endereco->Complemento = CampoTexto(l, Chave(u"viagem.posto%d.endereco.complemento", i));
        p.Endereco->Rua = CampoTexto(l, Chave(u"viagem.posto%d.endereco.logradouro", i));
        p.Endereco->Numero = CampoTexto(l, Chave(u"viagem.posto%d.endereco.numero", i));
        p.Endereco->xPais = CampoTexto(l, Chave(u"viagem.posto%d.endereco.pais", i));
        p.Endereco->Uf = CampoTexto(l, Chave(u"viagem.posto%d.endereco.uf", i));
    });
}

void LerNomesDaRota(TParesPamcard &l, TRota &rota)
{
    rota.DestinoCidadeNome = CampoTexto(l, u"viagem.destino.cidade.nome"_s);
    rota.DestinoEstadoNome = CampoTexto(l, u"viagem.destino.estado.nome"_s);
    rota.DestinoPaisNome = CampoTexto(l, u"viagem.destino.pais.nome"_s);
    rota.OrigemCidadeNome = CampoTexto(l, u"viagem.origem.cidade.nome"_s);
    rota.OrigemEstadoNome = CampoTexto(l, u"viagem.origem.estado.nome"_s);
    rota.OrigemPaisNome = CampoTexto(l, u"viagem.origem.pais.nome"_s);
}

// The flag chooses how strict the distance is. When true, as for LerAdicionar, a missing or
// malformed km raises and the whole answer is given up; when false, as for LerRoteirizar, the km
// goes through the reader's tcDe4 conversion like the other decimals.
void LerPontosComKm(TParesPamcard &l, TRota &rota, bool kmComoNumeroDeTexto)
{
    Repetir(l, u"viagem.ponto.qtde"_s, [&](int i) {
        TRotaPontoCollectionItem &p = rota.Pontos->New();
        p.CidadeNome = CampoTexto(l, Chave(u"viagem.ponto%d.cidade.nome", i));
        p.EstadoNome = CampoTexto(l, Chave(u"viagem.ponto%d.estado.nome", i));
        p.PaisNome = CampoTexto(l, Chave(u"viagem.ponto%d.pais.nome", i));
        const QString km = Chave(u"viagem.ponto%d.km", i);
        // The point has already been obtained from New() and given its names when a bad km raises
        // here, and nothing in this code takes it back out.
        p.Km = kmComoNumeroDeTexto ? NumeroDeTexto(l, km) : Dec(l, tcDe4, km);
    });
}

// The count key is a parameter because the answers name it differently:
// "viagem.pedagio.praca.qtde" in LerAdicionar and "viagem.pedagio.pracas.quantidade" in
// LerRoteirizar. The items are "viagem.pedagio.praca1." onwards in both, hence the explicit item
// name.
void LerPracasCompletas(TParesPamcard &l, TPedagio &pedagio, const QString &contagem)
{
    Repetir(l, contagem, u"viagem.pedagio.praca"_s, [&](int i) {
        TPedagioPracaCollectionItem &p = pedagio.Pracas->New();
        p.Km = Dec(l, tcDe4, Chave(u"viagem.pedagio.praca%d.km", i));
        p.Nome = CampoTexto(l, Chave(u"viagem.pedagio.praca%d.nome", i));
        p.Seq = CampoInteiro(l, Chave(u"viagem.pedagio.praca%d.seq", i));
        p.Valor = Dec(l, tcDe2, Chave(u"viagem.pedagio.praca%d.valor", i));
    });
}

void LerUfs(TParesPamcard &l, TUfsCollection &ufs)
{
    Repetir(l, u"viagem.uf.qtde"_s, [&](int i) { ufs.New().Sigla = CampoTexto(l, Chave(u"viagem.uf%d.sigla", i)); });
}

// Fills the result of opAdicionar. The fields are set directly on r, so if the strict km of the
// points raises, what was read before it stays, while the UFs and posts after it are not read.
void LerAdicionar(TParesPamcard &l, TRetEnvio &r)
{
    r.Digito = CampoTexto(l, u"viagem.digito"_s);
    r.Id = CampoTexto(l, u"viagem.id"_s);
    r.CodigoIdentificacaoOperacao = CampoTexto(l, u"viagem.antt.ciot.numero"_s);
    r.Protocolo = CampoTexto(l, u"viagem.antt.ciot.protocolo"_s);
    // Set without looking at the answer: LerRetorno_Pamcard gets here for this operation just when
    // the code is "0".
    r.EstadoCiot = ecEmViagem;
    r.Rota->Nome = CampoTexto(l, u"viagem.rota.nome"_s);
    LerNomesDaRota(l, *r.Rota);
    r.Pedagio->Km = Dec(l, tcDe4, u"viagem.pedagio.km"_s);
    r.Pedagio->Qtde = CampoInteiro(l, u"viagem.pedagio.qtde"_s);
    r.Pedagio->TempoPercurso = CampoTexto(l, u"viagem.pedagio.tempo.percurso"_s);
    r.Pedagio->Valor = Dec(l, tcDe2, u"viagem.pedagio.valor"_s);
    LerPracasCompletas(l, *r.Pedagio, u"viagem.pedagio.praca.qtde"_s);
    LerPontosComKm(l, *r.Rota, true);
    LerUfs(l, *r.Ufs);
    LerPostosCompletos(l, *r.Postos);
}

// A cancellation or closure took place only by a real protocol: not blank, zeros or "null";
// and when the answer dates it, only by a real date, never a placeholder such as 01/01/0001.
bool EventoRealPamcard(const QString &protocolo, const TDateTime &data)
{
    // none_of holds for an empty range, so a blank protocol is refused without a test of its own.
    // "000" and "0-0" are refused too, as no letter or nonzero digit is left, while "A00" passes.
    const QString p = protocolo.trimmed();
    if (p.compare(u"null"_s, Qt::CaseInsensitive) == 0
        || std::none_of(p.cbegin(), p.cend(), [](QChar c) { return c.isLetterOrNumber() && c != u'0'; }))
        return false;
    // A zero date means the answer gave none, and the protocol alone decides. A date that came
    // must still be nonzero after DataDoPar, otherwise the event does not count.
    return data.IsZero() || !DataDoPar(data).IsZero();
}

// Fills r from the answer to opObterCodigoIOT, which also carries the trip's dates, vehicles,
// freight, instalments and settlement. Its points, toll plazas and posts have other fields than
// those of LerAdicionar, so they are read by loops of their own.
void LerObterCodigoIOT(TParesPamcard &l, TRetEnvio &r)
{
    r.Digito = CampoTexto(l, u"viagem.digito"_s);
    r.Id = CampoTexto(l, u"viagem.id"_s);
    r.CodigoIdentificacaoOperacao = CampoTexto(l, u"viagem.antt.ciot.numero"_s);
    r.Protocolo = CampoTexto(l, u"viagem.antt.protocolo"_s);
    r.Data = Dia(l, u"viagem.antt.ciot.geracao.data"_s);
    r.DataEncerramento = Dia(l, u"viagem.antt.ciot.encerramento.data"_s);
    r.ProtocoloEncerramento = CampoTexto(l, u"viagem.antt.ciot.encerramento.protocolo"_s);
    r.DataCancelamento = Dia(l, u"viagem.antt.ciot.cancelamento.data"_s);
    r.ProtocoloCancelamento = CampoTexto(l, u"viagem.antt.ciot.cancelamento.protocolo"_s);
    r.AvisoTransportador = CampoTexto(l, u"viagem.antt.ciot.aviso.transportador"_s);
    // The order decides the state: in transit by default, then closed, then cancelled. A CIOT with
    // both a real closing and a real cancellation ends as ecCancelado, so the cancellation test
    // must stay last.
    r.EstadoCiot = ecEmViagem;
    if (EventoRealPamcard(r.ProtocoloEncerramento, r.DataEncerramento))
        r.EstadoCiot = ecEncerrado;
    if (EventoRealPamcard(r.ProtocoloCancelamento, r.DataCancelamento))
        r.EstadoCiot = ecCancelado;
    r.CodigoIdentificacaoOperacaoPrincipal = CampoTexto(l, u"viagem.contrato.numero"_s);
    r.IdOperacaoCliente = CampoTexto(l, u"viagem.id.cliente"_s);
    r.DataInicioViagem = Dia(l, u"viagem.data.partida"_s);
    r.DataFimViagem = Dia(l, u"viagem.data.termino"_s);
    Repetir(l, u"viagem.veiculo.qtde"_s, [&](int i) {
        TVeiculoCollectionItem &v = r.Veiculos->New();
        v.SetPlaca(CampoTexto(l, Chave(u"viagem.veiculo%d.placa", i)));
        v.RNTRC = CampoTexto(l, Chave(u"viagem.veiculo%d.rntrc", i));
    });
    r.DistanciaPercorrida = CampoInteiro(l, u"viagem.distancia.km"_s);
    // Passing through an integer normalises the digits before the lookup, so "05" is looked up as
    // "5".
    r.CodigoTipoCarga = StrTotpTipoCarga(QString::number(CampoInteiro(l, u"viagem.carga.tipo"_s)));
    r.CodigoNCMNaturezaCarga = CampoInteiro(l, u"viagem.carga.natureza"_s);
    r.PesoCarga = Dec(l, tcDe2, u"viagem.carga.peso"_s);
    r.CargaPerfilId = CampoInteiro(l, u"viagem.carga.perfil.id"_s);
    r.CargaValorUnitario = Dec(l, tcDe2, u"viagem.carga.valorunitario"_s);
    TRota &rota = *r.Rota;
    rota.Id = CampoInteiro(l, u"viagem.rota.id"_s);
    rota.Nome = CampoTexto(l, u"viagem.rota.nome"_s);
    rota.OrigemCidadeNome = CampoTexto(l, u"viagem.origem.cidade.nome"_s);
    rota.OrigemEstadoNome = CampoTexto(l, u"viagem.origem.estado.nome"_s);
    rota.OrigemPaisNome = CampoTexto(l, u"viagem.origem.pais.nome"_s);
    rota.OrigemCidadeIbge = CampoInteiro(l, u"viagem.origem.cidade.ibge"_s);
    rota.OrigemCidadeLatitude = CampoTexto(l, u"viagem.origem.cidade.latitude"_s);
    rota.OrigemCidadeLongitude = CampoTexto(l, u"viagem.origem.cidade.longitude"_s);
    rota.OrigemCidadeCep = CampoTexto(l, u"viagem.origem.cidade.cep"_s);
    rota.DestinoCidadeNome = CampoTexto(l, u"viagem.destino.cidade.nome"_s);
    rota.DestinoEstadoNome = CampoTexto(l, u"viagem.destino.estado.nome"_s);
    rota.DestinoPaisNome = CampoTexto(l, u"viagem.destino.pais.nome"_s);
    rota.DestinoCidadeIbge = CampoInteiro(l, u"viagem.destino.cidade.ibge"_s);
    rota.DestinoCidadeLatitude = CampoTexto(l, u"viagem.destino.cidade.latitude"_s);
    rota.DestinoCidadeLongitude = CampoTexto(l, u"viagem.destino.cidade.longitude"_s);
    rota.DestinoCidadeCep = CampoTexto(l, u"viagem.destino.cidade.cep"_s);
    // These points bring an IBGE code and no km, so LerPontosComKm does not fit.
    Repetir(l, u"viagem.ponto.qtde"_s, [&](int i) {
        TRotaPontoCollectionItem &p = rota.Pontos->New();
        p.CidadeNome = CampoTexto(l, Chave(u"viagem.ponto%d.cidade.nome", i));
        p.EstadoNome = CampoTexto(l, Chave(u"viagem.ponto%d.estado.nome", i));
        p.PaisNome = CampoTexto(l, Chave(u"viagem.ponto%d.pais.nome", i));
        p.CidadeIbge = CampoInteiro(l, Chave(u"viagem.ponto%d.cidade.ibge", i));
    });
    rota.ObterPostos = FlagS(l, u"viagem.obter.postos"_s);
    rota.ObterUf = FlagS(l, u"viagem.obter.uf"_s);
    r.VeiculoCategoria = CampoTexto(l, u"viagem.veiculo.categoria"_s);
    TPedagio &p = *r.Pedagio;
    p.CartaoNumero = CampoTexto(l, u"viagem.pedagio.cartao.numero"_s);
    p.Tag = CampoTexto(l, u"viagem.pedagio.tag"_s);
    p.IdaVolta = FlagS(l, u"viagem.pedagio.idavolta"_s);
    p.ObterPraca = FlagS(l, u"viagem.pedagio.obter.praca"_s);
    p.Roteirizar = FlagS(l, u"viagem.pedagio.roteirizar"_s);
    p.SolucaoId = CampoInteiro(l, u"viagem.pedagio.solucao.id"_s);
    p.StatusId = CampoInteiro(l, u"viagem.pedagio.status.id"_s);
    p.Valor = Dec(l, tcDe2, u"viagem.pedagio.valor"_s);
    p.ValorCarregado = Dec(l, tcDe2, u"viagem.pedagio.valor.carregado"_s);
    p.Protocolo = CampoTexto(l, u"viagem.pedagio.protocolo"_s);
    // Works on p, the TPedagio alias above, and sets just the id and value of each plaza; name, km
    // and sequence are not read from this answer.
    Repetir(l, u"viagem.pedagio.praca.qtde"_s, [&](int i) {
        TPedagioPracaCollectionItem &praca = p.Pracas->New();
        praca.Id = CampoInteiro(l, Chave(u"viagem.pedagio.praca%d.id", i));
        praca.Valor = Dec(l, tcDe2, Chave(u"viagem.pedagio.praca%d.valor", i));
    });
    Repetir(l, u"viagem.posto.qtde"_s,
            [&](int i) { r.Postos->New().DocumentoNumero = CampoTexto(l, Chave(u"viagem.posto%d.documento.numero", i)); });
    r.Frete->ValorBruto = Dec(l, tcDe2, u"viagem.frete.valor.bruto"_s);
    r.Frete->ValorBaseApuracao = Dec(l, tcDe2, u"viagem.frete.valor.base.apuracao"_s);
    Repetir(l, u"viagem.frete.item.qtde"_s, [&](int i) {
        TFreteItemCollectionItem &item = r.Frete->Itens->New();
        item.Tipo = CampoInteiro(l, Chave(u"viagem.frete.item%d.tipo", i));
        item.Valor = Dec(l, tcDe2, Chave(u"viagem.frete.item%d.valor", i));
        item.TarifaQuantidade = CampoInteiro(l, Chave(u"viagem.frete.item%d.tarifa.quantidade", i));
    });
    // Each instalment is filled from "viagem.parcela1." onwards. Note that Subtipo comes from the
    // key "tipo", while EfetivacaoTipo and FavorecidoTipoId have longer keys of their own.
    Repetir(l, u"viagem.parcela.qtde"_s, [&](int i) {
        TParcelaCollectionItem &parcela = r.Parcelas->New();
        parcela.Data = Dia(l, Chave(u"viagem.parcela%d.data", i));
        parcela.EfetivacaoTipo = CampoInteiro(l, Chave(u"viagem.parcela%d.efetivacao.tipo", i));
        parcela.FavorecidoTipoId = CampoInteiro(l, Chave(u"viagem.parcela%d.favorecido.tipo.id", i));
        parcela.NumeroCliente = CampoTexto(l, Chave(u"viagem.parcela%d.numero.cliente", i));
        parcela.StatusId = CampoInteiro(l, Chave(u"viagem.parcela%d.status.id", i));
        parcela.Subtipo = CampoInteiro(l, Chave(u"viagem.parcela%d.tipo", i));
        parcela.Valor = Dec(l, tcDe2, Chave(u"viagem.parcela%d.valor", i));
    });
    TQuitacao &q = *r.Quitacao;
    q.EntregaRessalva = FlagS(l, u"viagem.quitacao.entrega.ressalva"_s);
    q.Indicador = FlagS(l, u"viagem.quitacao.indicador"_s);
    q.Prazo = CampoInteiro(l, u"viagem.quitacao.prazo"_s);
    q.OrigemPagamento = CampoInteiro(l, u"viagem.quitacao.origem.pagamento"_s);
    q.DescontoTipo = CampoInteiro(l, u"viagem.quitacao.desconto.tipo"_s);
    q.DescontoTolerancia = Dec(l, tcDe3, u"viagem.quitacao.desconto.tolerancia"_s);
    // The item name comes from the count key, so the first band is
    // "viagem.quitacao.desconto.faixa1.". The limit is converted with tcDe3, as the tolerance is,
    // and the percentage with tcDe2.
    Repetir(l, u"viagem.quitacao.desconto.faixa.qtde"_s, [&](int i) {
        TDescontoFaixaCollectionItem &f = q.DescontoFaixas->New();
        f.Ate = Dec(l, tcDe3, Chave(u"viagem.quitacao.desconto.faixa%d.ate", i));
        f.Percentual = Dec(l, tcDe2, Chave(u"viagem.quitacao.desconto.faixa%d.percentual", i));
    });
    r.DiferencaFreteCredito = FlagS(l, u"viagem.diferencafrete.credito"_s);
    r.DiferencaFreteDebito = FlagS(l, u"viagem.diferencafrete.debito"_s);
    r.DiferencaFreteTarifaMotorista = Dec(l, tcDe2, u"viagem.diferencafrete.tarifamotorista"_s);
}

// Fills route, toll, UFs and posts for opRoteirizar. It leaves the CIOT number, protocol and
// EstadoCiot as they were.
void LerRoteirizar(TParesPamcard &l, TRetEnvio &r)
{
    TRota &rota = *r.Rota;
    rota.OrigemCidadeNome = CampoTexto(l, u"viagem.origem.cidade.nome"_s);
    rota.OrigemEstadoNome = CampoTexto(l, u"viagem.origem.estado.nome"_s);
    rota.OrigemPaisNome = CampoTexto(l, u"viagem.origem.pais.nome"_s);
    rota.DestinoCidadeNome = CampoTexto(l, u"viagem.destino.cidade.nome"_s);
    rota.DestinoEstadoNome = CampoTexto(l, u"viagem.destino.estado.nome"_s);
    rota.DestinoPaisNome = CampoTexto(l, u"viagem.destino.pais.nome"_s);
    r.Pedagio->Km = Dec(l, tcDe4, u"viagem.pedagio.km"_s);
    r.Pedagio->TempoPercurso = CampoTexto(l, u"viagem.pedagio.tempo.percurso"_s);
    r.Pedagio->Valor = Dec(l, tcDe2, u"viagem.pedagio.valor"_s);
    LerPracasCompletas(l, *r.Pedagio, u"viagem.pedagio.pracas.quantidade"_s);
    LerPontosComKm(l, rota, false);
    LerUfs(l, *r.Ufs);
    LerPostosCompletos(l, *r.Postos);
}
// indexOf in texto[de, ate), the characters looked at counted.
qsizetype ProcuraNoPar(TParesPamcard &pares, QStringView texto, QStringView agulha, qsizetype de, qsizetype ate)
{
    // Cutting the text at ate makes a match count just when it lies wholly before that point. The
    // cut starts at 0, so the position returned is one in the whole text and not relative to de.
    const qsizetype p = texto.first(ate).indexOf(agulha, de);
    // A hit at 10 of a 5-character needle searched from 4 counts 11 characters; a miss counts the
    // whole stretch from de to ate.
    pares.Conta((p < 0 ? ate : p + agulha.size()) - de);
    return p;
}
// A blank that may follow "<value" before the attributes: tab, line feed, vertical tab, form
// feed, carriage return or space.
bool BrancoDeTag(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}
// The value of a pair in texto[de, ate): the content of the first "<value>" or "<value ...>"
// through the next "</value>", and the position after it; none (fim -1) when that value is not
// closed before ate.
struct TValorDoPar
{
    QString conteudo;
    // This marks whether a value was found, since the content cannot: an empty "<value></value>"
    // also has empty content but sets a position here.
    qsizetype fim = -1;
};
// For "<value>15</value>" at position 0, f is 6 and c is 9, so the content is the 2 characters
// from 7 and the end is 17.
TValorDoPar ValorDoPar(TParesPamcard &pares, QStringView t, qsizetype de, qsizetype ate)
{
    for (qsizetype a = ProcuraNoPar(pares, t, u"<value", de, ate); a >= 0;
         a = ProcuraNoPar(pares, t, u"<value", a + 6, ate)) {
        // The 6 is the length of "<value". Attributes are skipped after a blank, up to the next
        // angle bracket; "<values>" and "<value/>" do not stand on ">" here, so the search goes on
        // behind them. "<value />" does pass as an opening, but alone in its range it finds no
        // closing tag and yields none.
        qsizetype f = a + 6;
        if (f < ate && BrancoDeTag(t[f]))
            while (f < ate && t[f] != u'<' && t[f] != u'>')
                ++f;
        pares.Conta(f - a - 6);
        if (f >= ate || t[f] != u'>')
            continue;
        // No later "<value" can be closed when this one is not.
        const qsizetype c = ProcuraNoPar(pares, t, u"</value>", f + 1, ate);
        if (c < 0)
            return {};
        return {t.sliced(f + 1, c - f - 1).toString(), c + 8};
    }
    return {};
}
} // namespace

// Rebuilds the pairs as elements named by their keys and hands each one to pares on the way: a key
// "a" with value 1 gives "<return><a>1</a></return>". A repeated key is written again in the text,
// while pares keeps its first value.
QString TRetornoEnvio::ConverterChaveValorPamcard(const QString &texto, TParesPamcard &pares) const
{
    QString saida = u"<return>"_s;
    qsizetype pos = 0;
    const qsizetype tamanho = texto.size();
    for (;;) {
        // Each pass moves pos past at least one closed key, so the loop ends. A key that is not
        // closed stops it, and the text from there on is left out.
        const qsizetype ki = ProcuraNoPar(pares, texto, u"<key>", pos, tamanho);
        const qsizetype kf = ki < 0 ? -1 : ProcuraNoPar(pares, texto, u"</key>", ki, tamanho);
        if (kf < 0)
            break;
        const QString chave = texto.mid(ki + 5, kf - ki - 5);
        pos = kf + 6;
        // The value belongs to this key only when it comes before the next key: a missing or
        // self-closing value reads empty and the next pair keeps its own key.
        const qsizetype proxima = ProcuraNoPar(pares, texto, u"<key>", pos, tamanho);
        // The next key, or the end of the text, bounds the search. In a pair "a" without a value
        // followed by "b" with value 2, "a" reads empty and the 2 stays with "b".
        const qsizetype limite = proxima < 0 ? tamanho : proxima;
        const TValorDoPar valor = ValorDoPar(pares, texto, pos, limite);
        // Without a value pos stays just behind the key's closing tag, so the next pass finds the
        // following key from there.
        if (valor.fim >= 0)
            pos = valor.fim;
        saida += u'<' + chave + u'>' + valor.conteudo + u"</"_s + chave + u'>';
        pares.Adiciona(chave, valor.conteudo);
    }
    return saida + u"</return>"_s;
}

// Returns whether the answer could be read, not whether it was accepted: a refusal gives true with
// Sucesso "false". An empty return element or a raise while reading gives false.
bool TRetornoEnvio::LerRetorno_Pamcard()
{
    TLeitor &l = *m_leitor;
    TRetEnvio &r = *m_retEnvio;
    const QString retorno = l.rExtrai(1, u"return"_s);
    if (retorno.isEmpty())
        return false;
    TParesPamcard pares(l.FloatIsIntString, m_percorridosPares);
    // Filling pares is a side effect of this call, so it must come before the field reads below.
    // The reader's own group is replaced by the converted text.
    l.Grupo = ConverterChaveValorPamcard(retorno, pares);
    try {
        r.Codigo = CampoTexto(pares, u"mensagem.codigo"_s);
        r.Mensagem = CampoTexto(pares, u"mensagem.descricao"_s);
        const bool aceito = r.Codigo == u"0"_s;
        // A refused payment is still read, which brings in the messages of its instalments. For
        // other operations a code other than "0" leaves just the code and message.
        if (aceito || Operacao == opAdicionarPagamento)
            LerPamcardOperacao(pares);
        // Set after the operation's fields, so a raise in them leaves Sucesso at its earlier
        // value.
        r.Sucesso = aceito ? u"true"_s : u"false"_s;
    } catch (const std::exception &) {
        // Codigo, Mensagem and fields already read are not rolled back, so on false the caller
        // cannot take r as untouched.
        return false;
    }
    return true;
}

void TRetornoEnvio::LerPamcardOperacao(TParesPamcard &l)
{
    TRetEnvio &r = *m_retEnvio;
    switch (Operacao) {
    case opAdicionar: LerAdicionar(l, r); break;
    case opObterCodigoIOT: LerObterCodigoIOT(l, r); break;
    case opEncerrar:
        // The closing answer gives its protocol under "encerramento.numero", whereas
        // LerObterCodigoIOT reads it under "encerramento.protocolo".
        r.ProtocoloEncerramento = CampoTexto(l, u"viagem.antt.ciot.encerramento.numero"_s);
        r.CodigoIdentificacaoOperacao = CampoTexto(l, u"viagem.antt.ciot.numero"_s);
        r.Protocolo = CampoTexto(l, u"viagem.antt.ciot.protocolo"_s);
        break;
    case opAdicionarPagamento:
        // One entry per instalment, code and description joined: "12" and "Pago" give "12 - Pago".
        // If just one of the two came, the separator is still there.
        Repetir(l, u"mensagem.parcela.qtde"_s, [&](int i) {
            r.DocumentoPagamento->New().Mensagem = CampoTexto(l, Chave(u"mensagem.parcela%d.codigo", i)) + u" - "_s
                + CampoTexto(l, Chave(u"mensagem.parcela%d.descricao", i));
        });
        break;
    // The strict reader is used here, so an accepted answer without a numeric route id makes
    // LerRetorno_Pamcard return false.
    case opIncluirRota: r.Rota->Id = InteiroDeTexto(l, u"viagem.rota.id"_s); break;
    case opRoteirizar: LerRoteirizar(l, r); break;
    case opIncluirCartaoPortador: r.CartaoNumero = CampoTexto(l, u"viagem.cartao.numero"_s); break;
    case opPagamentoPedagio:
        r.Pedagio->Valor = Dec(l, tcDe2, u"viagem.pedagio.valor"_s);
        r.Pedagio->ValorCarregado = Dec(l, tcDe2, u"viagem.pedagio.valor.carregado"_s);
        r.Pedagio->Protocolo = CampoTexto(l, u"viagem.pedagio.protocolo"_s);
        break;
    default: break;
    }
}
