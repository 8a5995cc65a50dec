#pragma once

// Shared by the GUI tests of the CIOT generation: a logged-in company on PostgreSQL with the
// test support's road manifest, a provider stand-in in the CIOT facade and a fake geocoder.

#include "EmpresaLogada.h"
#include "ManifestoRodoviarioBanco.h"
#include "RespondedorTeste.h"

#include "db/DataSet.h"
#include "screens/uConfirmaGeracaoCiot.h"
#include "screens/uEditarTrechoCiot.h"
#include "service/qxCiot.h"
#include "service/qxCiotBase.h"
#include "service/uGeocodeCEP.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

// Answers every operation with the scripted result, writing it as the real routes do.
class TProvedorRoteiroCiot : public TqxCiotBase
{
public:
    using TqxCiotBase::TqxCiotBase;

    // Static because the registered factory builds a new provider on each call, so a test has no
    // instance to set up or to ask.
    static inline TCiotResultado s_resposta;
    static inline QList<TCiotDadosViagem> s_gerados;
    static inline QStringList s_chamadas; // "Cancelar <n> <justificativa>", "Encerrar <n>", "Consultar <n>"
    static inline bool s_lanca = false;

    static void Limpa()
    {
        s_resposta = {};
        s_gerados.clear();
        s_chamadas.clear();
        s_lanca = false;
    }

    bool Gerar(const TCiotDadosViagem &Dados, TCiotResultado &Resultado) override
    {
        // Recorded before the throw, so a test can still see what was sent when the provider
        // fails.
        s_gerados.append(Dados);
        if (s_lanca)
            throw Exception(QStringLiteral("provedor caiu"));
        Resultado = s_resposta;
        // Generation stores its outcome even when the script says failure. Cancelar, Encerrar and
        // Consultar only record the call and hand back the script.
        GravarResultado(Dados, Resultado, opGeracao, {});
        return Resultado.Sucesso;
    }
    bool Retificar(const TCiotDadosViagem &, const QString &, TCiotResultado &) override { return false; }
    bool Cancelar(const QString &NumeroCiot, const QString &Justificativa, TCiotResultado &Resultado) override
    {
        s_chamadas << QStringLiteral("Cancelar %1 %2").arg(NumeroCiot, Justificativa);
        Resultado = s_resposta;
        return Resultado.Sucesso;
    }
    bool Encerrar(const QString &NumeroCiot, TCiotResultado &Resultado) override
    {
        s_chamadas << QStringLiteral("Encerrar %1").arg(NumeroCiot);
        Resultado = s_resposta;
        return Resultado.Sucesso;
    }
    bool Consultar(const QString &NumeroCiot, TCiotResultado &Resultado) override
    {
        s_chamadas << QStringLiteral("Consultar %1").arg(NumeroCiot);
        Resultado = s_resposta;
        return Resultado.Sucesso;
    }
};

// Coordinates by CEP and by "city|UF"; CEPs by "city|UF". Everything asked is recorded.
struct TGeocodificadorFalsoCiot
{
    QHash<QString, std::pair<double, double>> coordenadas;
    QHash<QString, QString> ceps;
    QStringList pedidos;

    // The returned functions keep a pointer to this object, so it must outlive their use; the
    // fixture uninstalls them in TearDown, while m_geo still exists.
    TGeocodificador Instala()
    {
        return {
            .GeocodeCEPOuCidade =
                [this](const QString &cep, const QString &cidade, const QString &uf) {
                    pedidos << cep + u'/' + cidade + u'/' + uf;
                    TGeocodeResultado r;
                    // The CEP wins over the city. With a blank CEP only the city key counts,
                    // "Santos|SP" for instance; a blank city and UF give "|", which is skipped.
                    for (const QString &chave : {cep, cidade + u'|' + uf}) {
                        if (!chave.isEmpty() && chave != QStringLiteral("|") && coordenadas.contains(chave)) {
                            r.Sucesso = true;
                            r.Lat = coordenadas.value(chave).first;
                            r.Lon = coordenadas.value(chave).second;
                            r.Fonte = TGeocodeFonte::gfCepApi;
                            return r;
                        }
                    }
                    r.MensagemErro = QStringLiteral("nada para ") + cep + u'/' + cidade + u'/' + uf;
                    return r;
                },
            .BuscarCEPPorCidade = [this](const QString &cidade,
                                         const QString &uf) { return ceps.value(cidade + u'|' + uf); },
        };
    }
};

// The code of the CIOT in the list's row the next action goes to, 0 when none is chosen; the grid
// shows the same.
inline int CiotEscolhido(const DataSet &q, const QAbstractItemView &grade)
{
    const QModelIndex atual = grade.currentIndex();
    if (q.SemEscolha()) {
        EXPECT_FALSE(atual.isValid());
        return 0;
    }
    // Records count from 1 and grid rows from 0, so record 3 must be row 2.
    EXPECT_EQ(atual.row(), q.RecNo() - 1);
    return q.FieldByName(QStringLiteral("codciot")).AsInteger();
}

class CiotTelasTeste : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that method, so it has to be
        // checked here before the database is used. TearDown still runs after this early return.
        if (IsSkipped() || HasFatalFailure())
            return;
        TProvedorRoteiroCiot::Limpa();
        for (TCiotRota rota : {TCiotRota::crIPEF, TCiotRota::crANTT})
            RegistraProvedorCiot(rota, [](qint32 empresa) { return std::make_unique<TProvedorRoteiroCiot>(empresa); });
        DefineGeocodificador(m_geo.Instala());
        m_k = GravaManifestoRodoviario(Empresa().Banco().Conexao());
    }
    void TearDown() override
    {
        for (TCiotRota rota : {TCiotRota::crIPEF, TCiotRota::crANTT})
            RegistraProvedorCiot(rota, {});
        DefineGeocodificador({});
        TesteComEmpresaLogada::TearDown();
    }

    void Executa(const QString &sql) { Empresa().Executa(sql); }
    QString Valor(const QString &sql) { return Empresa().Valor(sql); }
    int Cidade(int ibge) { return Valor(QStringLiteral("SELECT codcidade FROM cidade WHERE codigomunicipio = %1").arg(ibge)).toInt(); }
    int InsereCiot(const QString &status, const QString &rota, const QString &numero = {}, int codmdfe = 0)
    {
        // The parameters come as status, rota but the columns as rota, status. An empty status
        // becomes an unquoted NULL, while an empty number stays ''. With codmdfe 7, "Erro" and
        // "ANTT" the values are ('MDFe', 7, 'ANTT', 'Erro', ''); a codmdfe of 0 means the
        // fixture's manifest.
        return Valor(QStringLiteral("INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot) "
                                    "VALUES ('MDFe', %1, '%2', %3, '%4') RETURNING codciot")
                         .arg(codmdfe > 0 ? codmdfe : m_k.codmdfe)
                         .arg(rota, status.isEmpty() ? QStringLiteral("NULL") : u'\'' + status + u'\'', numero))
            .toInt();
    }

    // Runs `acao` on each modal window of type T that opens while `corpo` runs.
    template<typename T>
    static int AoAbrir(const std::function<void(T &)> &acao, const std::function<void()> &corpo)
    {
        int aberturas = 0;
        QTimer vigia;
        T *ultimo = nullptr;
        // `corpo` sits in the modal window's own event loop, where this timer still fires. `acao`
        // has to get the window closed, or `corpo` does not return.
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
            if (w && w != ultimo && w->isVisible()) {
                // Set before `acao` runs, since `acao` may spin the event loop itself and a later
                // tick must not handle the same window twice.
                ultimo = w;
                ++aberturas;
                acao(*w);
            }
        });
        vigia.start(5);
        corpo();
        vigia.stop();
        return aberturas;
    }

    // Distances for every leg of the generation screen, so that "Confirmar" gets past the leg
    // checks.
    static void ComDistancias(TFConfirmaGeracaoCiot &tela)
    {
        for (int i = 0; i < tela.Trechos().size(); ++i) {
            tela.sgTrechos->selectRow(i);
            AoAbrir<TFEditarTrechoCiot>(
                [](TFEditarTrechoCiot &e) {
                    e.edtDistanciaKm->setText(QStringLiteral("400"));
                    e.btnConfirmar->click();
                },
                [&] { tela.btnEditarTrechoClick(); });
        }
    }

    RespondedorTeste m_respondedor;
    TGeocodificadorFalsoCiot m_geo;
    TManifestoGravado m_k;
};
