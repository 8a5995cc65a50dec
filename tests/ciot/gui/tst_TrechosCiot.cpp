#include "CiotTelas.h"

#include "screens/uConfirmaGeracaoCiot.h"
#include "screens/uEditarTrechoCiot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

// The support manifest loads in São Paulo; its documents and unloading city are removed so
// that each test gives its own.
class TrechosCiot : public CiotTelasTeste
{
protected:
    void SetUp() override
    {
        CiotTelasTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"DELETE FROM ciot; DELETE FROM nfemdfe; DELETE FROM ctemdfe; DELETE FROM municipiodescarregamento"_s);
        m_sp = Cidade(3550308);
        m_rj = Cidade(3304557);
        m_bh = Cidade(3106200);
        m_cwb = Cidade(4106902);
        m_poa = Cidade(4314902);
    }
    void TearDown() override
    {
        m_tela.reset();
        CiotTelasTeste::TearDown();
    }
    TFConfirmaGeracaoCiot &Abre(qint32 reenvio = 0)
    {
        m_tela = std::make_unique<TFConfirmaGeracaoCiot>();
        m_tela->SetDocumento(u"MDFe"_s, m_k.codmdfe);
        m_tela->SetCiotReenvio(reenvio);
        m_tela->show();
        return *m_tela;
    }
    // An NF-e of the manifest for a new client; city 0 leaves the NF-e's own city empty.
    void Nfe(int cidadeNfe, int cidadeCliente, const QString &cep, int entregaCidade = 0, const QString &entregaCep = {})
    {
        const QString cliente = Valor(u"INSERT INTO cliente (codcidade, cep, entrega_codcidade, entrega_cep) VALUES "
                                      u"(%1, '%2', %3, '%4') RETURNING codcliente"_s.arg(Nulo(cidadeCliente), cep,
                                                                                         Nulo(entregaCidade), entregaCep));
        const QString venda = Valor(u"INSERT INTO venda (codcliente) VALUES (%1) RETURNING codvenda"_s.arg(cliente));
        Executa(u"INSERT INTO nfemdfe (codvenda, codmdfe, chaveacesso, codcidade) VALUES (%1, %2, '1', %3)"_s.arg(venda)
                    .arg(m_k.codmdfe)
                    .arg(Nulo(cidadeNfe)));
    }
    int Participante(int cidade, const QString &cep)
    {
        return Valor(u"INSERT INTO participante (codcidade, cep) VALUES (%1, '%2') RETURNING codparticipante"_s.arg(cidade)
                         .arg(cep))
            .toInt();
    }
    void Cte(const QString &tipoRecebedor, int recebedor, int destinatario, int cidadeCte = 0)
    {
        const QString cte = Valor(u"INSERT INTO cte (tiporecebedor, codrecebedor, coddestinatario) VALUES ('%1', %2, %3) "
                                  u"RETURNING codcte"_s.arg(tipoRecebedor, Nulo(recebedor), Nulo(destinatario)));
        Executa(u"INSERT INTO ctemdfe (codcte, codmdfe, numerocte, chaveacesso, codcidade) VALUES (%1, %2, 1, '1', %3)"_s
                    .arg(cte)
                    .arg(m_k.codmdfe)
                    .arg(Nulo(cidadeCte)));
    }
    void Descarga(int cidade)
    {
        Executa(u"INSERT INTO municipiodescarregamento (codcidade, codmdfe) VALUES (%1, %2)"_s.arg(cidade).arg(m_k.codmdfe));
    }
    static QString Nulo(int cod) { return cod > 0 ? QString::number(cod) : u"NULL"_s; }
    // Destination city and CEP of each leg.
    QStringList Destinos() const
    {
        QStringList r;
        for (const TCiotOrigemDestinoItem &t : m_tela->Trechos())
            r << u"%1 %2"_s.arg(t.CodCidadeDestino).arg(t.CepDestino);
        return r;
    }

    std::unique_ptr<TFConfirmaGeracaoCiot> m_tela;
    int m_sp = 0, m_rj = 0, m_bh = 0, m_cwb = 0, m_poa = 0;
};

TEST_F(TrechosCiot, SemLocalDeCarregamentoNenhumTrecho)
{
    Nfe(m_rj, m_rj, u"20010-000"_s);
    Descarga(m_rj);
    Executa(u"DELETE FROM localcarregamento"_s);
    TFConfirmaGeracaoCiot &t = Abre();
    EXPECT_TRUE(t.Trechos().isEmpty());
    ASSERT_EQ(t.sgTrechos->rowCount(), 1);
    EXPECT_EQ(t.sgTrechos->item(0, 1)->text(), u"(nenhum trecho - clique \"Adicionar trecho\")"_s);
    EXPECT_EQ(t.sgTrechos->horizontalHeaderItem(5)->text(), u"KM"_s);

    m_respondedor.Responde({});
    t.btnEditarTrechoClick();
    t.btnRemoverTrechoClick();
    t.btnEstimarKmTodosClick();
    EXPECT_EQ(m_respondedor.Textos(), (QStringList{u"Selecione um trecho na grade para editar."_s,
                                                    u"Selecione um trecho na grade para remover."_s,
                                                    u"Nenhum trecho cadastrado."_s}));
}

TEST_F(TrechosCiot, DestinosDasNfe)
{
    m_geo.ceps.insert(u"Porto Alegre|RS"_s, u"90010000"_s);
    Nfe(m_rj, m_rj, QString());            // no CEP: the next NF-e of the city gives it
    Nfe(m_rj, m_bh, u"20010-000"_s);
    Nfe(0, m_bh, u"1234567"_s, m_cwb);     // the client's delivery city, its 7-digit CEP padded
    Nfe(0, m_poa, QString());              // the client's city, its CEP searched by city
    Descarga(m_rj);                        // already found: nothing more
    Descarga(m_bh);
    TFConfirmaGeracaoCiot &t = Abre();
    EXPECT_EQ(Destinos(), (QStringList{u"%1 20010000"_s.arg(m_rj), u"%1 01234567"_s.arg(m_cwb),
                                       u"%1 90010000"_s.arg(m_poa), u"%1 "_s.arg(m_bh)}));
    for (const TCiotOrigemDestinoItem &trecho : t.Trechos()) {
        EXPECT_EQ(trecho.CodCidadeOrigem, m_sp);
        EXPECT_EQ(trecho.CepOrigem, u"01001000"_s);
        EXPECT_EQ(trecho.DistanciaKm, 0);
    }
    ASSERT_EQ(t.sgTrechos->rowCount(), 4);
    const QStringList linha0 = {u"1"_s, u"São Paulo/SP"_s, u"01001000"_s, u"Rio de Janeiro/RJ"_s, u"20010000"_s, u"-"_s};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(t.sgTrechos->item(0, c)->text(), linha0[c]);
}

TEST_F(TrechosCiot, DestinosDosCte)
{
    const int recebedor = Participante(m_bh, u"3014007"_s);
    const int destinatario = Participante(m_poa, u"90010-000"_s);
    Cte(u"com recebedor"_s, recebedor, destinatario);
    Cte(u"Com Recebedor"_s, 0, destinatario);
    Cte(u"Sem Recebedor"_s, recebedor, Participante(m_cwb, QString()), m_rj);
    m_geo.ceps.insert(u"Rio de Janeiro|RJ"_s, u"20000000"_s);
    Abre();
    EXPECT_EQ(Destinos(), (QStringList{u"%1 03014007"_s.arg(m_bh), u"%1 90010000"_s.arg(m_poa),
                                       u"%1 20000000"_s.arg(m_rj)}));
}

TEST_F(TrechosCiot, DoisLocaisTresDestinosCadaUmComSeuCep)
{
    Executa(u"UPDATE mdfe SET cepcarregamento = ''; UPDATE emitente SET cep = ''"_s);
    Executa(u"INSERT INTO localcarregamento (codcidade, codmdfe, sequencia) VALUES (%1, %2, 2)"_s.arg(m_bh).arg(m_k.codmdfe));
    m_geo.ceps.insert(u"São Paulo|SP"_s, u"01000000"_s);
    m_geo.ceps.insert(u"Belo Horizonte|MG"_s, u"30000000"_s);
    Descarga(m_rj);
    Descarga(m_cwb);
    Descarga(m_poa);
    TFConfirmaGeracaoCiot &t = Abre();
    ASSERT_EQ(t.Trechos().size(), 6);
    for (int i = 0; i < 6; ++i) {
        const TCiotOrigemDestinoItem &trecho = t.Trechos()[i];
        EXPECT_EQ(trecho.CodCidadeOrigem, i < 3 ? m_sp : m_bh) << i;
        EXPECT_EQ(trecho.CepOrigem, i < 3 ? u"01000000"_s : u"30000000"_s) << i;
        EXPECT_EQ(trecho.CodCidadeDestino, (QList<int>{m_rj, m_cwb, m_poa})[i % 3]) << i;
    }
}

TEST_F(TrechosCiot, EstimarTodos)
{
    const int tentativa = InsereCiot(u"Erro"_s, u"ANTT"_s);
    Executa(u"INSERT INTO ciot_origemdestino (codciot, ordem, lat_origem, lon_origem, codcidade_destino, distancia_km) "
            u"VALUES (%1, 1, -23.5, -46.6, %2, 0)"_s.arg(tentativa).arg(m_rj));
    Executa(u"INSERT INTO ciot_origemdestino (codciot, ordem, cep_origem, lat_origem, cep_destino, distancia_km) VALUES "
            u"(%1, 2, '01001000', -23.5, '99999999', 55), (%1, 3, '01001000', 0, '01001000', 9)"_s.arg(tentativa));
    m_geo.coordenadas.insert(u"Rio de Janeiro|RJ"_s, {-22.9, -43.2});
    m_geo.coordenadas.insert(u"01001000"_s, {-23.55, -46.63});
    TFConfirmaGeracaoCiot &t = Abre(tentativa);
    ASSERT_EQ(t.Trechos().size(), 3);
    m_respondedor.Responde({});
    t.btnEstimarKmTodosClick();
    EXPECT_EQ(t.Trechos()[0].DistanciaKm, EstimativaRodoviariaKm(DistanciaHaversineKm(-23.5, -46.6, -22.9, -43.2)));
    EXPECT_EQ(t.Trechos()[1].DistanciaKm, 55); // its destination failed
    EXPECT_EQ(t.Trechos()[2].DistanciaKm, 0);  // the same point
    // Geocoded points are not stored in the legs.
    EXPECT_EQ(t.Trechos()[0].LatDestino, 0.0);
    EXPECT_EQ(t.Trechos()[1].LonOrigem, 0.0);
    EXPECT_EQ(t.sgTrechos->item(0, 5)->text(), QString::number(t.Trechos()[0].DistanciaKm));
    EXPECT_EQ(t.sgTrechos->item(0, 1)->text(), u"(-23,5000, -46,6000)"_s);
    EXPECT_EQ(m_respondedor.Textos().last(),
              u"Distancias ESTIMADAS: 2 com sucesso, 1 falharam.\r\n\r\nCoordenadas usadas no calculo:\r\n  Origens:  1 "
              u"manual(is) + 2 via geocoding\r\n  Destinos: 0 manual(is) + 2 via geocoding\r\n\r\nOs valores sao linha "
              u"reta entre coordenadas x 1.3 (fator empirico). PODEM DIVERGIR da distancia oficial que a ANTT usa para "
              u"validar. Consulte o percurso real (Google Maps, rotas ANTT) e ajuste manualmente se precisar de "
              u"precisao.\r\n\r\nFalhas:\r\nTrecho 2 destino: nada para 99999999//\r\n"_s);
    // The lone latitude of leg 2 was geocoded from its CEP.
    EXPECT_TRUE(m_geo.pedidos.contains(u"01001000//"_s));

    m_geo.coordenadas.insert(u"99999999"_s, {-20.0, -44.0});
    t.btnEstimarKmTodosClick();
    EXPECT_TRUE(m_respondedor.Textos().last().startsWith(u"Distancias ESTIMADAS para 3 trecho(s).\r\n\r\n"_s));
}

TEST_F(TrechosCiot, AdicionarEditarRemover)
{
    Descarga(m_rj);
    TFConfirmaGeracaoCiot &t = Abre();
    ASSERT_EQ(t.Trechos().size(), 1);
    QStringList titulos;
    const auto adiciona = [&](const QString &cep, const QString &km) {
        AoAbrir<TFEditarTrechoCiot>(
            [&](TFEditarTrechoCiot &e) {
                titulos << e.lblTitulo->text();
                e.edtCepOrigem->setText(u"01001-000"_s);
                e.edtCepDestino->setText(cep);
                e.edtDistanciaKm->setText(km);
                e.btnConfirmar->click();
            },
            [&] { t.btnAdicionarTrecho->click(); });
    };
    adiciona(u"20010000"_s, u"10"_s);
    adiciona(u"30140071"_s, u"20"_s);
    ASSERT_EQ(t.Trechos().size(), 3);
    EXPECT_EQ(t.Trechos()[2].CepOrigem, u"01001000"_s);
    EXPECT_EQ(t.sgTrechos->item(2, 5)->text(), u"20"_s);

    t.sgTrechos->selectRow(2);
    AoAbrir<TFEditarTrechoCiot>(
        [&](TFEditarTrechoCiot &e) {
            titulos << e.lblTitulo->text();
            e.edtDistanciaKm->setText(u"25"_s);
            e.btnConfirmar->click();
        },
        [&] { t.sgTrechosDblClick(); });
    EXPECT_EQ(t.Trechos()[2].DistanciaKm, 25);
    EXPECT_EQ(titulos, (QStringList{u"Adicionar trecho de viagem"_s, u"Adicionar trecho de viagem"_s,
                                    u"Editar trecho 3"_s}));

    // A cancelled editor changes nothing.
    AoAbrir<TFEditarTrechoCiot>([](TFEditarTrechoCiot &e) { e.btnCancelar->click(); },
                                [&] { t.btnEditarTrecho->click(); });
    EXPECT_EQ(t.Trechos()[2].DistanciaKm, 25);

    t.sgTrechos->selectRow(1);
    m_respondedor.Responde({false, true});
    t.btnRemoverTrecho->click();
    EXPECT_EQ(t.Trechos().size(), 3);
    t.btnRemoverTrecho->click();
    EXPECT_EQ(m_respondedor.Alertas().last().texto, u"Remover o trecho 2?"_s);
    EXPECT_EQ(m_respondedor.Alertas().last().tipo, TTipoAlerta::TASimNao);
    ASSERT_EQ(t.Trechos().size(), 2);
    EXPECT_EQ(t.Trechos()[1].DistanciaKm, 25);
    EXPECT_EQ(t.sgTrechos->item(1, 0)->text(), u"2"_s);
}
} // namespace
