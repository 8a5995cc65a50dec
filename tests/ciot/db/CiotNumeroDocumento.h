#pragma once

#include "../DadosViagemTeste.h"
#include "CiotRotasOperacao.h"

#include "service/cFuncoesModuloCIOT.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "uDM1.h"

#include <functional>

namespace ciot_numero {
using namespace Qt::StringLiterals;

// A CIOT acted on by its number, on each route end to end: the list actions and the facade,
// the real providers and the fake peers over mutual TLS.
class CiotNumeroDocumento : public BancoCiotRotasOperacao
{
protected:
    // Another route than this one.
    static TRotaOperacao Outra(TRotaOperacao rota)
    {
        return rota == TRotaOperacao::Agencia ? TRotaOperacao::EFrete : TRotaOperacao::Agencia;
    }

    TCiotDadosViagem DadosNumero() const
    {
        return DadosViagemTeste(m_mdfe.codmdfe, m_mdfe.codcidadeCarrega, m_mdfe.codcidadeDescarga);
    }
    // A generation through the facade; its row.
    int Gera(TCiotDadosViagem &dados, QString *mensagem = nullptr)
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        const bool ok = ciot.Gerar(dados, r);
        if (mensagem)
            *mensagem = r.Mensagem;
        else
            EXPECT_TRUE(ok) << r.Mensagem.toStdString();
        dados.CodCiotReenvio = ciot.UltimoCodCiot();
        return ciot.UltimoCodCiot();
    }

    QString Coluna(const QString &coluna, int codciot)
    {
        return Valor(u"SELECT coalesce(%1::text, '') FROM ciot WHERE codciot = %2"_s.arg(coluna).arg(codciot));
    }
    // Every row: "key|document|route|status|number", by key.
    QString Linhas()
    {
        return Valor(u"SELECT string_agg(codciot || '|' || cod_documento || '|' || rota_usada || '|' || status || '|'"
                     u" || coalesce(numero_ciot, ''), ';' ORDER BY codciot) FROM ciot"_s);
    }
    // A generation declared as the older code declared it: eFrete and Pamcard under
    // "MDFe-<manifest>", the agency under the identifier its stored declaration holds.
    int GeraComoOCodigoAntigo(TRotaOperacao rota, TCiotDadosViagem &dados)
    {
        if (rota != TRotaOperacao::Agencia)
            dados.CodCiotReenvio =
                Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, status,"
                      u" cnpjcpf_contratante, id_operacao, ambiente_usado) VALUES ('MDFe', %1, 'IPEF', '%2', 'Erro',"
                      u" '33444555000166', 'MDFe-%1', 'Homologacao') RETURNING codciot"_s.arg(m_mdfe.codmdfe)
                          .arg(rota == TRotaOperacao::EFrete ? u"EFRETE"_s : u"PAMCARD"_s))
                    .toInt();
        return Gera(dados);
    }
    // A copy of the row as the older code wrote its rows, upgraded: no identifier, access data,
    // moment of declaration or contracting document. The database of today refuses a second
    // row in force for the manifest; an upgraded one holds such pairs.
    int GemeaAntiga(int codciot)
    {
        Executa(u"ALTER TABLE ciot DISABLE TRIGGER tg_ciot_uma_operacao_viva"_s);
        const QString colunas = u"tipo_documento, cod_documento, rota_usada, ipef_usada, numero_ciot, protocolo,"
                                u" cnpjcpf_responsavel, status, mensagem_retorno, request_payload, response_payload,"
                                u" data_geracao, peso_carga_kg, valor_frete, codigo_natureza_carga, codigo_tipo_carga,"
                                u" tipo_operacao"_s;
        const int gemea = Valor(u"INSERT INTO ciot (%1) SELECT %1 FROM ciot WHERE codciot = %2 RETURNING codciot"_s
                                    .arg(colunas)
                                    .arg(codciot))
                              .toInt();
        // What the older code did not keep is gone; the contractor is what the upgrade decides.
        for (const int cod : {codciot, gemea}) {
            Executa(u"UPDATE ciot SET cnpjcpf_contratante = NULL, origem_contratante = NULL, id_operacao = NULL,"
                    u" ambiente_usado = NULL, usuario_usado = NULL, certificado_usado = NULL, url_usada = NULL,"
                    u" data_declaracao = NULL, cnpj_matriz_usado = NULL WHERE codciot = %1"_s.arg(cod));
            Executa(u"UPDATE ciot c SET (cnpjcpf_contratante, origem_contratante) = (SELECT d.documento, d.origem"
                    u" FROM ciot_contratante_da_declaracao(c) d) WHERE codciot = %1"_s.arg(cod));
        }
        Executa(u"ALTER TABLE ciot ENABLE TRIGGER tg_ciot_uma_operacao_viva"_s);
        return gemea;
    }
    // A CIOT of the number recorded on the external-CIOT screen for the document's contractor, as
    // an older database holds it: the database of today refuses it beside the contractor's CIOT
    // in force.
    int Externo(int codDocumento, const QString &numero)
    {
        Executa(u"ALTER TABLE ciot DISABLE TRIGGER tg_ciot_uma_operacao_viva"_s);
        const int externo =
            Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, ipef_usada, numero_ciot,"
                  u" cnpjcpf_responsavel, cnpjcpf_contratante, status, mensagem_retorno) VALUES ('MDFe', %1,"
                  u" 'Externo', 'EFRETE', '%2', '33444555000166', '33444555000166', 'Gerado', 'CIOT informado"
                  u" manualmente (gerado em sistema externo).') RETURNING codciot"_s.arg(codDocumento)
                      .arg(numero))
                .toInt();
        Executa(u"ALTER TABLE ciot ENABLE TRIGGER tg_ciot_uma_operacao_viva"_s);
        return externo;
    }

    // A list action of the CIOT list on the row (the prompt answered with the reason, questions
    // with "Sim"); the texts shown.
    QStringList NaLista(int codciot, const std::function<bool(DataSource *)> &acao)
    {
        m_respondedor.RespondeCampo(u"Frete desfeito"_s);
        return BancoCiotRotasOperacao::NaLista(codciot, [&](DataSource *f) { acao(f); });
    }
    QStringList Cancela(int codciot) { return NaLista(codciot, TmCIOT::CancelarCiotSelecionado); }
    QStringList Encerra(int codciot) { return NaLista(codciot, TmCIOT::EncerrarCiotSelecionado); }
    QStringList Exclui(int codciot)
    {
        return NaLista(codciot, [](DataSource *fonte) {
            TmCIOT::Excluir(fonte);
            return true;
        });
    }

    QList<TRequisicaoRecebida> Requisicoes(TRotaOperacao rota) const
    {
        return rota == TRotaOperacao::Agencia ? m_agencia.Requisicoes()
            : rota == TRotaOperacao::EFrete   ? m_efrete.Requisicoes()
                                            : m_pamcard.Requisicoes();
    }
    // The requests of the operation the route's peer received.
    QStringList Pedidos(TRotaOperacao rota, const QByteArray &operacao) const
    {
        QStringList corpos;
        for (const TRequisicaoRecebida &r : Requisicoes(rota)) {
            const bool dela = rota == TRotaOperacao::Agencia ? r.Caminho.endsWith("/" + operacao)
                : rota == TRotaOperacao::EFrete ? r.Cabecalhos.value("soapaction").endsWith("/" + operacao + "\"")
                                              : r.Corpo.contains("<context>" + operacao + "</context>");
            if (dela)
                corpos << QString::fromUtf8(r.Corpo);
        }
        return corpos;
    }
    static QByteArray Cancelamento(TRotaOperacao rota)
    {
        return rota == TRotaOperacao::Agencia ? "CancelamentoOperacaoTransporte"
            : rota == TRotaOperacao::EFrete   ? "CancelarOperacaoTransporte"
                                            : "CancelTrip";
    }
    static QByteArray Encerramento(TRotaOperacao rota)
    {
        return rota == TRotaOperacao::Agencia ? "EncerramentoOperacaoTransporte"
            : rota == TRotaOperacao::EFrete   ? "EncerrarOperacaoTransporte"
                                            : "CloseFreightContract";
    }
    static QByteArray Declaracao(TRotaOperacao rota)
    {
        return rota == TRotaOperacao::Agencia ? "DeclaracaoOperacaoTransporte"
            : rota == TRotaOperacao::EFrete   ? "AdicionarOperacaoTransporte"
                                            : "InsertFreightContract";
    }
    void Perder(TRotaOperacao rota, const QByteArray &operacao)
    {
        if (rota == TRotaOperacao::Agencia)
            m_agencia.PerderResposta(operacao);
        else if (rota == TRotaOperacao::EFrete)
            m_efrete.PerderResposta(operacao);
        else
            m_pamcard.PerderResposta(QString::fromUtf8(operacao));
    }
};

} // namespace ciot_numero

using ciot_numero::CiotNumeroDocumento;
