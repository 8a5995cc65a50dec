#include "zcnRetornoEnvio.h"

#include "Exception.h"

#include <QLocale>
#include <QRegularExpression>

#include <exception>

using namespace Qt::StringLiterals;

namespace {
double Dec(TLeitor &l, TZORoTipoCampo tipo, const QString &chave)
{
    return l.rCampo(tipo, chave).toDouble();
}
TDateTime Dia(TLeitor &l, const QString &chave)
{
    return l.rCampo(tcDatVcto, chave).value<TDateTime>();
}
bool FlagS(TLeitor &l, const QString &chave)
{
    return CampoTexto(l, chave) == u"S"_s;
}
// A whole number; an empty or other text raises.
int InteiroDeTexto(TLeitor &l, const QString &chave)
{
    const QString texto = CampoTexto(l, chave);
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(u"'%1' não é um valor inteiro válido"_s.arg(texto));
    return n;
}
// A number in the fixed Brazilian form ("1234,5"); an empty or other text raises.
double NumeroDeTexto(TLeitor &l, const QString &chave)
{
    const QString texto = CampoTexto(l, chave);
    QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    brasil.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double n = brasil.toDouble(texto.trimmed(), &ok);
    if (!ok)
        throw Exception(u"'%1' não é um valor numérico válido"_s.arg(texto));
    return n;
}
QString Chave(const char16_t *modelo, int i)
{
    return QString::fromUtf16(modelo).replace(u"%d"_s, QString::number(i));
}
// Count key n ("viagem.pedagio.pracas.quantidade"), then fill(i) for i = 1 .. n while the
// answer holds a key of item i ("<item><i>.", "viagem.pedagio.praca1."): the count never reads
// past what came. A count that is not a plain number raises; none reads no item.
template<typename F>
void Repetir(TLeitor &l, const QString &contagem, const QString &item, F preencher)
{
    const QString texto = CampoTexto(l, contagem).trimmed();
    if (texto.isEmpty())
        return;
    bool ok = !texto.startsWith(u'+') && !texto.startsWith(u'-');
    const qint64 n = ok ? texto.toLongLong(&ok) : 0;
    if (!ok)
        throw Exception(u"'%1' não é um valor inteiro válido"_s.arg(texto));
    for (qint64 i = 1; i <= n; ++i) {
        if (!l.Grupo.contains(u'<' + item + QString::number(i) + u'.', Qt::CaseInsensitive))
            break;
        preencher(int(i));
    }
}
// The same for a count key "<item>.qtde".
template<typename F>
void Repetir(TLeitor &l, const QString &contagem, F preencher)
{
    Repetir(l, contagem, contagem.chopped(QStringLiteral(".qtde").size()), preencher);
}

void LerPostosCompletos(TLeitor &l, TPostoCollection &postos)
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

void LerNomesDaRota(TLeitor &l, TRota &rota)
{
    rota.DestinoCidadeNome = CampoTexto(l, u"viagem.destino.cidade.nome"_s);
    rota.DestinoEstadoNome = CampoTexto(l, u"viagem.destino.estado.nome"_s);
    rota.DestinoPaisNome = CampoTexto(l, u"viagem.destino.pais.nome"_s);
    rota.OrigemCidadeNome = CampoTexto(l, u"viagem.origem.cidade.nome"_s);
    rota.OrigemEstadoNome = CampoTexto(l, u"viagem.origem.estado.nome"_s);
    rota.OrigemPaisNome = CampoTexto(l, u"viagem.origem.pais.nome"_s);
}

void LerPontosComKm(TLeitor &l, TRota &rota, bool kmComoNumeroDeTexto)
{
    Repetir(l, u"viagem.ponto.qtde"_s, [&](int i) {
        TRotaPontoCollectionItem &p = rota.Pontos->New();
        p.CidadeNome = CampoTexto(l, Chave(u"viagem.ponto%d.cidade.nome", i));
        p.EstadoNome = CampoTexto(l, Chave(u"viagem.ponto%d.estado.nome", i));
        p.PaisNome = CampoTexto(l, Chave(u"viagem.ponto%d.pais.nome", i));
        const QString km = Chave(u"viagem.ponto%d.km", i);
        p.Km = kmComoNumeroDeTexto ? NumeroDeTexto(l, km) : Dec(l, tcDe4, km);
    });
}

void LerPracasCompletas(TLeitor &l, TPedagio &pedagio, const QString &contagem)
{
    Repetir(l, contagem, u"viagem.pedagio.praca"_s, [&](int i) {
        TPedagioPracaCollectionItem &p = pedagio.Pracas->New();
        p.Km = Dec(l, tcDe4, Chave(u"viagem.pedagio.praca%d.km", i));
        p.Nome = CampoTexto(l, Chave(u"viagem.pedagio.praca%d.nome", i));
        p.Seq = CampoInteiro(l, Chave(u"viagem.pedagio.praca%d.seq", i));
        p.Valor = Dec(l, tcDe2, Chave(u"viagem.pedagio.praca%d.valor", i));
    });
}

void LerUfs(TLeitor &l, TUfsCollection &ufs)
{
    Repetir(l, u"viagem.uf.qtde"_s, [&](int i) { ufs.New().Sigla = CampoTexto(l, Chave(u"viagem.uf%d.sigla", i)); });
}

void LerAdicionar(TLeitor &l, TRetEnvio &r)
{
    r.Digito = CampoTexto(l, u"viagem.digito"_s);
    r.Id = CampoTexto(l, u"viagem.id"_s);
    r.CodigoIdentificacaoOperacao = CampoTexto(l, u"viagem.antt.ciot.numero"_s);
    r.Protocolo = CampoTexto(l, u"viagem.antt.ciot.protocolo"_s);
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

void LerObterCodigoIOT(TLeitor &l, TRetEnvio &r)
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
    r.EstadoCiot = ecEmViagem;
    if (!r.ProtocoloEncerramento.trimmed().isEmpty())
        r.EstadoCiot = ecEncerrado;
    if (!r.ProtocoloCancelamento.trimmed().isEmpty())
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
    Repetir(l, u"viagem.quitacao.desconto.faixa.qtde"_s, [&](int i) {
        TDescontoFaixaCollectionItem &f = q.DescontoFaixas->New();
        f.Ate = Dec(l, tcDe3, Chave(u"viagem.quitacao.desconto.faixa%d.ate", i));
        f.Percentual = Dec(l, tcDe2, Chave(u"viagem.quitacao.desconto.faixa%d.percentual", i));
    });
    r.DiferencaFreteCredito = FlagS(l, u"viagem.diferencafrete.credito"_s);
    r.DiferencaFreteDebito = FlagS(l, u"viagem.diferencafrete.debito"_s);
    r.DiferencaFreteTarifaMotorista = Dec(l, tcDe2, u"viagem.diferencafrete.tarifamotorista"_s);
}

void LerRoteirizar(TLeitor &l, TRetEnvio &r)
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
} // namespace

QString TRetornoEnvio::ConverterChaveValorPamcard(const QString &texto) const
{
    static const QRegularExpression valor(u"<value(?:\\s[^<>]*)?>(.*?)</value>"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    QString saida = u"<return>"_s;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype ki = texto.indexOf(u"<key>"_s, pos);
        if (ki < 0)
            break;
        const qsizetype kf = texto.indexOf(u"</key>"_s, ki);
        if (kf < 0)
            break;
        const QString chave = texto.mid(ki + 5, kf - ki - 5);
        pos = kf + 6;
        // The value belongs to this key only when it comes before the next key: a missing or
        // self-closing value reads empty and the next pair keeps its own key.
        const qsizetype proxima = texto.indexOf(u"<key>"_s, pos);
        const qsizetype limite = proxima < 0 ? texto.size() : proxima;
        QString conteudo;
        const auto m = valor.match(QStringView(texto).first(limite), pos);
        if (m.hasMatch()) {
            conteudo = m.captured(1);
            pos = m.capturedEnd(0);
        }
        saida += u'<' + chave + u'>' + conteudo + u"</"_s + chave + u'>';
    }
    return saida + u"</return>"_s;
}

bool TRetornoEnvio::LerRetorno_Pamcard()
{
    TLeitor &l = *m_leitor;
    TRetEnvio &r = *m_retEnvio;
    const QString retorno = l.rExtrai(1, u"return"_s);
    if (retorno.isEmpty())
        return false;
    l.Grupo = ConverterChaveValorPamcard(retorno);
    try {
        r.Codigo = CampoTexto(l, u"mensagem.codigo"_s);
        r.Mensagem = CampoTexto(l, u"mensagem.descricao"_s);
        const bool aceito = r.Codigo == u"0"_s;
        if (aceito || Operacao == opAdicionarPagamento)
            LerPamcardOperacao();
        r.Sucesso = aceito ? u"true"_s : u"false"_s;
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void TRetornoEnvio::LerPamcardOperacao()
{
    TLeitor &l = *m_leitor;
    TRetEnvio &r = *m_retEnvio;
    switch (Operacao) {
    case opAdicionar: LerAdicionar(l, r); break;
    case opObterCodigoIOT: LerObterCodigoIOT(l, r); break;
    case opEncerrar:
        r.ProtocoloEncerramento = CampoTexto(l, u"viagem.antt.ciot.encerramento.numero"_s);
        r.CodigoIdentificacaoOperacao = CampoTexto(l, u"viagem.antt.ciot.numero"_s);
        r.Protocolo = CampoTexto(l, u"viagem.antt.ciot.protocolo"_s);
        break;
    case opAdicionarPagamento:
        Repetir(l, u"mensagem.parcela.qtde"_s, [&](int i) {
            r.DocumentoPagamento->New().Mensagem = CampoTexto(l, Chave(u"mensagem.parcela%d.codigo", i)) + u" - "_s
                + CampoTexto(l, Chave(u"mensagem.parcela%d.descricao", i));
        });
        break;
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
