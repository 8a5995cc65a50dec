#include "CasosPamcard.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"
#include "http/HttpCliente.h"

using namespace Qt::StringLiterals;
using namespace casos_pamcard;

namespace {

// A complete request of each context the program sends, as golden pair lists: the freight
// contract of the writer's case with its one empty required value filled, and a closure with
// one freight item.
QString ParesCompletosObrigatorios(const QString &contexto)
{
    if (contexto == u"InsertFreightContract"_s)
        return ArquivoDoCaso(u"inserir-contrato"_s, u"pares.txt"_s)
            .replace(u"viagem.favorecido2.endereco.complemento=\n"_s,
                     u"viagem.favorecido2.endereco.complemento=Casa 1\n"_s);
    if (contexto == u"CancelTrip"_s)
        return ArquivoDoCaso(u"cancelar-so-ciot"_s, u"pares.txt"_s);
    if (contexto == u"FindFreightContract"_s)
        return ArquivoDoCaso(u"consultar-contrato"_s, u"pares.txt"_s);
    return u"context=CloseFreightContract\nviagem.contratante.documento.numero=11222333000181\n"
           u"viagem.antt.ciot.numero=123456780001\nviagem.frete.valor.bruto=1500.00\nviagem.frete.item.qtde=1\n"
           u"viagem.frete.item1.tipo=4\nviagem.frete.item1.valor=1500.00\nviagem.carga.peso=12.50\n"_s;
}

struct TCasoObrigatorio
{
    QString contexto;
    QString chave;
};

// The pairs the request tables mark required, for the complete requests above.
QList<TCasoObrigatorio> CasosObrigatorios()
{
    QList<TCasoObrigatorio> casos;
    const auto junta = [&](const QString &contexto, const QStringList &chaves) {
        for (const QString &chave : chaves)
            casos.append({contexto, chave});
    };
    const QString contrato = u"InsertFreightContract"_s;
    junta(contrato, {u"viagem.contratante.documento.numero"_s, u"viagem.unidade.documento.tipo"_s,
                     u"viagem.unidade.documento.numero"_s, u"viagem.favorecido.qtde"_s});
    for (const QString &n : {u"1"_s, u"2"_s})
        for (const QString &sufixo : {u".tipo"_s, u".documento.qtde"_s, u".documento1.tipo"_s, u".documento1.numero"_s,
                                      u".nome"_s, u".endereco.logradouro"_s, u".endereco.numero"_s,
                                      u".endereco.bairro"_s, u".endereco.complemento"_s, u".endereco.cep"_s,
                                      u".telefone.ddd"_s, u".telefone.numero"_s})
            junta(contrato, {u"viagem.favorecido"_s + n + sufixo});
    junta(contrato, {u"viagem.id.cliente"_s, u"viagem.data.partida"_s, u"viagem.data.termino"_s,
                     u"viagem.veiculo.categoria"_s, u"viagem.veiculo.altodesempenho.indicador"_s,
                     u"viagem.veiculo.qtde"_s});
    for (int v = 1; v <= 10; ++v)
        junta(contrato, {u"viagem.veiculo%1.placa"_s.arg(v)});
    junta(contrato, {u"viagem.distancia.km"_s, u"viagem.carga.tipo"_s, u"viagem.carga.natureza"_s,
                     u"viagem.carga.peso"_s, u"viagem.documento.qtde"_s});
    const QStringList pessoaFiscal{u".tipo"_s, u".documento.tipo"_s, u".documento.numero"_s, u".nome"_s,
                                   u".endereco.logradouro"_s, u".endereco.numero"_s, u".endereco.bairro"_s};
    for (const QString &d : {u"1"_s, u"2"_s}) {
        const QString k = u"viagem.documento"_s + d;
        junta(contrato, {k + u".tipo"_s, k + u".numero"_s, k + u".pessoafiscal.qtde"_s});
        for (const QString &p : {u"1"_s, u"2"_s}) {
            // The first fiscal person of the first document is known to Pamcard by its code.
            if (d == u"1"_s && p == u"1"_s) {
                junta(contrato, {k + u".pessoafiscal1.tipo"_s});
                continue;
            }
            for (const QString &sufixo : pessoaFiscal)
                junta(contrato, {k + u".pessoafiscal"_s + p + sufixo});
        }
    }
    junta(contrato, {u"viagem.origem.eixo.indicador"_s, u"viagem.destino.eixo.indicador"_s,
                     u"viagem.frete.valor.bruto"_s, u"viagem.frete.item.qtde"_s});
    for (const QString &i : {u"1"_s, u"2"_s})
        for (const QString &sufixo : {u".tipo"_s, u".tarifa.quantidade"_s, u".valor"_s})
            junta(contrato, {u"viagem.frete.item"_s + i + sufixo});
    for (const QString &sufixo : {u".data"_s, u".efetivacao.tipo"_s, u".favorecido.tipo.id"_s, u".numero.cliente"_s,
                                  u".status.id"_s, u".subtipo"_s, u".valor"_s})
        junta(contrato, {u"viagem.parcela1"_s + sufixo});
    junta(u"FindFreightContract"_s,
          {u"viagem.contratante.documento.numero"_s, u"viagem.pedagio.obter.praca"_s, u"viagem.pedagio.obter.rota"_s,
           u"viagem.obter.favorecido"_s, u"viagem.obter.documento"_s, u"viagem.obter.valores"_s,
           u"viagem.obter.veiculo"_s, u"viagem.obter.quitacao"_s, u"viagem.obter.uf"_s, u"viagem.obter.postos"_s});
    junta(u"CancelTrip"_s, {u"viagem.contratante.documento.numero"_s, u"viagem.unidade.documento.tipo"_s,
                            u"viagem.unidade.documento.numero"_s, u"viagem.antt.cancelamento.motivo"_s});
    junta(u"CloseFreightContract"_s,
          {u"viagem.contratante.documento.numero"_s, u"viagem.frete.valor.bruto"_s, u"viagem.frete.item.qtde"_s,
           u"viagem.frete.item1.tipo"_s, u"viagem.frete.item1.valor"_s, u"viagem.carga.peso"_s});
    return casos;
}

// The pair list without the key's line (semValor: the key stays, its value emptied).
QString SemParObrigatorio(const QString &pares, const QString &chave, bool semValor)
{
    QStringList linhas = pares.split(u'\n', Qt::SkipEmptyParts);
    for (QString &linha : linhas)
        if (linha.startsWith(chave + u'='))
            linha = semValor ? chave + u'=' : QString();
    linhas.removeAll(QString());
    return linhas.join(u'\n');
}

// The fake's answer code and message to the request of the pair list.
std::pair<QString, QString> EnviaParesObrigatorios(const TPamcardFalso &pamcard, const QString &pares)
{
    const QByteArray envelope = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                "xmlns:web=\""
        + kPamcardRaizTeste.toUtf8() + "\"><soapenv:Header/><soapenv:Body><web:execute>"
        + CorpoDosPares(pares).toUtf8() + "</web:execute></soapenv:Body></soapenv:Envelope>";
    THttpConfig config;
    config.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
    const THttpResposta r = HttpRequisicao("POST", pamcard.Url(), envelope,
                                           {{"Content-Type", "text/xml"}, {"SOAPAction", "executeRequest"}}, config);
    QString codigo, mensagem;
    for (const auto &[chave, valor] : TPamcardFalso::Campos(r.Corpo)) {
        if (chave == u"mensagem.codigo"_s)
            codigo = valor;
        if (chave == u"mensagem.descricao"_s)
            mensagem = valor;
    }
    return {codigo, mensagem};
}

// The fake refuses, as Pamcard does, a request that lacks any pair the tables mark required,
// or that sends it without a value; the complete request passes the check.
TEST(PamcardFalso, RecusaCadaParObrigatorioAusente)
{
    TPamcardFalso pamcard;
    for (const QString &contexto :
         {u"InsertFreightContract"_s, u"FindFreightContract"_s, u"CancelTrip"_s, u"CloseFreightContract"_s}) {
        SCOPED_TRACE(contexto.toStdString());
        EXPECT_NE(EnviaParesObrigatorios(pamcard, ParesCompletosObrigatorios(contexto)).first, u"2"_s);
    }
    // Every other pair is left out, the others sent without a value.
    bool semValor = false;
    for (const TCasoObrigatorio &c : CasosObrigatorios()) {
        SCOPED_TRACE((c.contexto + u' ' + c.chave + (semValor ? u" vazio"_s : u" ausente"_s)).toStdString());
        const QString completo = ParesCompletosObrigatorios(c.contexto);
        ASSERT_TRUE(completo.contains(u'\n' + c.chave + u'=')) << "caso sem o par";
        const auto [codigo, mensagem] = EnviaParesObrigatorios(pamcard, SemParObrigatorio(completo, c.chave, semValor));
        EXPECT_EQ(codigo, u"2"_s);
        EXPECT_EQ(mensagem, u"Campo obrigatorio nao informado: "_s + c.chave);
        semValor = !semValor;
    }
}
} // namespace
