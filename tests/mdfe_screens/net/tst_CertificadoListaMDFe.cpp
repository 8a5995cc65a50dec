#include "../../mdfe/net/MotorMDFeFixture.h"
#include "ListaMDFeAberta.h"

#include "UListaMDFe.h"
#include "UValidacaoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "uMotorMDFe.h"

#include "RespondedorTeste.h"

#include "uPesquisaPadrao.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kOndeCertificadoLista = u"Configurações → Gerais → Parâmetros do Sistema → MDF-e → Certificado"_s;

// Runs acao on the modal window named nome whenever it shows, while vigia lives.
class VigiaModalLista
{
public:
    VigiaModalLista(const QString &nome, std::function<void(QWidget &)> acao)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [nome, acao = std::move(acao)] {
            QWidget *tela = QApplication::activeModalWidget();
            if (tela && tela->objectName() == nome && tela->isVisible())
                acao(*tela);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The refusal of a request whose certificate is not configured, as CertificadoDoEmitente words it.
QString SemCertificadoLista(const QString &cnpj, bool daChave)
{
    return (daChave ? u"Nenhum certificado digital está configurado para o emitente deste MDF-e, o CNPJ %1: a consulta "
                      "da situação, o reenvio da chave e os eventos de um MDF-e vão em nome do emitente da chave de "
                      "acesso, mesmo que o cadastro do emitente tenha mudado, e só um certificado dele pode fazê-los."_s
                    : u"Nenhum certificado digital está configurado para o emitente do cadastro, o CNPJ %1."_s)
               .arg(cnpj)
        + u" Nada foi enviado.\r\nConfigure o certificado do CNPJ %1 em %2, com esse CNPJ no cadastro do emitente."_s
              .arg(cnpj, kOndeCertificadoLista);
}

// The manifest list's actions with the program's engine against the fake authority, after the
// issuer register moved from the manifest's CNPJ to another establishment's.
class CertificadoListaMDFe : public MotorMDFeTeste
{
protected:
    CertificadoListaMDFe() : MotorMDFeTeste(true) { }

    void SetUp() override
    {
        MotorMDFeTeste::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Executa(u"UPDATE mdfe SET indcarregaposterior = 1"_s);
        // Transmitted even with the check's findings.
        m_respondedor.AoPerguntar([](const PerguntaAlerta &) { return true; });
        DefineFabricaMotorMDFe([this](bool exibe) {
            auto motor = std::make_unique<TMotorMDFePrograma>(exibe);
            ApontaMotorParaSefazFalsa(motor->Motor(), lista, TPkiTeste::Instancia().ArquivoCA);
            motor->Motor().Componente().SetDAMDFE(&impressao);
            return motor;
        });
    }
    void TearDown() override
    {
        m_tela.reset();
        DefineFabricaMotorMDFe({});
        cFuncoesModuloMDFe::LiberaDM();
        MotorMDFeTeste::TearDown();
    }

    // From now on "configmdfe.ini" names only these: for each document, the certificate of its PKCS#12.
    void Certificados(const QList<QPair<QString, QByteArray>> &porDocumento)
    {
        QByteArray texto = "[CertificadoMDFe]\n";
        for (const auto &[documento, pfx] : porDocumento)
            texto += documento.toUtf8() + '='
                + TRepositorioCertificados().Importar(pfx, TPkiTeste::kSenha).NumeroSerie.toUtf8() + '\n';
        QFile ini(PastaBaseTeste() + u"/configmdfe.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(ini.write(texto), 0);
    }
    void Cadastro(const QString &documento) { Executa(u"UPDATE emitente SET cnpjcpf = '%1'"_s.arg(documento)); }
    TFListaMDFe &Lista() { return AbreListaMDFe(m_tela, k.codmodeloserie, k.codmdfe); }
    QString UltimoTexto() const { return m_respondedor.Textos().isEmpty() ? QString() : m_respondedor.Textos().last(); }

    RespondedorTeste m_respondedor;
    std::unique_ptr<TFListaMDFe> m_tela;
};

} // namespace

// A manifest of 11222333000181 whose register moved to 11222333000262, with the certificate of the
// issuer only, of the register only, of both and of neither. Every request about the manifest (the
// re-send of its held key, its situation query, each event, the closure fetched for its file) goes
// with the issuer's certificate, the list's check before Transmitir asking the same; a request
// about no one manifest (Servidor) with the register's. Without the certificate it needs, the
// action names that CNPJ and sends nothing.
TEST_F(CertificadoListaMDFe, CadaAcaoPedeOCertificadoQueOMotorUsa)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString emitente = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString cadastro = QString::fromLatin1(TPkiTeste::kCnpjFilial);
    const int condutor = Valor(u"INSERT INTO condutormdfe (nomecondutor, cpfcondutor, tipo_vinculo) VALUES ('MARIA DE"
                               " SOUZA', '529.982.247-25', 'CLT') RETURNING codcondutor"_s)
                             .toInt();
    const struct
    {
        const char *nome;
        bool doEmitente, doCadastro;
    } configuracoes[] = {
        {"so_do_emitente", true, false},
        {"so_do_cadastro", false, true},
        {"dos_dois", true, true},
        {"de_nenhum", false, false},
    };
    // The list's actions, in the order they run on one manifest.
    enum class Estado { ChaveRetida, Autorizado, Encerrado };
    struct Acao
    {
        const char *nome;
        Estado estado;   // what the manifest is before the action
        bool daChave;    // the issuer's certificate; otherwise the register's
        std::function<void(TFListaMDFe &)> clica;
        QString sucesso; // the status the row reaches when done; empty: unchanged
    };
    const QString destino = PastaBaseTeste() + u"/copia"_s;
    ASSERT_TRUE(QDir().mkpath(destino));
    const Acao acoes[] = {
        {"transmitir", Estado::ChaveRetida, true, [](TFListaMDFe &t) { t.BitBtn9->click(); }, u"Autorizado"_s},
        {"consultar", Estado::ChaveRetida, true,
         [this](TFListaMDFe &t) {
             m_respondedor.RespondeCampo(Coluna(u"xmlmdfe"_s, u"idmdfe"_s));
             t.BitBtn11->click();
         },
         u"Autorizado"_s},
        {"servidor", Estado::ChaveRetida, false, [](TFListaMDFe &t) { t.BitBtn12->click(); }, {}},
        {"condutor", Estado::Autorizado, true,
         [condutor](TFListaMDFe &t) {
             VigiaModalLista pesquisa(u"FPesquisaCondutorMDFE"_s, [condutor](QWidget &w) {
                 auto &p = *qobject_cast<TFPesquisaPadrao *>(&w);
                 if (p.DSPesquisa()->GetDataSet()->Locate(u"codcondutor"_s, condutor))
                     p.BtnConfirmaClick();
             });
             t.AdicionarCondutor1->trigger();
         },
         {}},
        {"cancelar", Estado::Autorizado, true,
         [this](TFListaMDFe &t) {
             m_respondedor.RespondeCampo(u"Carga devolvida ao remetente"_s);
             t.BitBtn15->click();
         },
         u"Cancelado"_s},
        {"encerrar", Estado::Autorizado, true,
         [](TFListaMDFe &t) {
             VigiaModalLista dados(u"FDadosEncerramento"_s, [](QWidget &w) {
                 auto &d = *qobject_cast<TFDadosEncerramento *>(&w);
                 d.edtData->setText(u"06/03/2024 09:00:00"_s);
                 d.BtnConfirmar()->click();
             });
             t.PngBitBtn1->click();
         },
         u"Encerrado"_s},
        {"salvar_xml_do_encerramento", Estado::Encerrado, true,
         [this, destino](TFListaMDFe &t) {
             m_respondedor.RespondeArquivo(destino);
             t.SalvarXMLEncerramento1->trigger();
         },
         {}},
        {"imprimir_encerramento", Estado::Encerrado, true,
         [](TFListaMDFe &t) { t.ImprimirEncerramento1->trigger(); }, {}},
    };
    // The common name's end of the certificate a request presented: its CNPJ.
    const auto apresentados = [this](qsizetype desde) {
        QStringList r;
        for (const TRequisicaoRecebida &q : sefaz->Servidor().Requisicoes().mid(desde))
            r << q.CertificadoCliente.section(u':', -1);
        return r;
    };
    // Each manifest state made by its issuer with its own certificate, then the register moved.
    const auto prepara = [&](Estado estado, const QList<QPair<QString, QByteArray>> &certificados) {
        Cadastro(emitente);
        ASSERT_NO_FATAL_FAILURE(Certificados({{emitente, pki.ClientePfx}}));
        QString msg;
        if (estado == Estado::ChaveRetida) {
            NovoNumero();
            sefaz->PerderResposta(u"MDFeRecepcaoSinc"_s);
            EXPECT_FALSE(Motor()->Transmitir(k.codmdfe, msg));
        } else {
            NovoAutorizado();
        }
        if (estado == Estado::Encerrado) {
            ASSERT_TRUE(Motor()->Encerrar(k.codmdfe, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), msg))
                << msg.toStdString();
            // The closure's file fetched again from the authority.
            ASSERT_TRUE(QFile::remove(ArquivoEvento(u"110112"_s, Coluna(u"xmlmdfe"_s, u"idmdfe"_s), 1)));
        }
        Cadastro(cadastro);
        ASSERT_NO_FATAL_FAILURE(Certificados(certificados));
    };
    // Accepts the pre-transmission check, should it show.
    VigiaModalLista validacao(u"FValidacaoMDFe"_s,
                              [](QWidget &w) { qobject_cast<TFValidacaoMDFe *>(&w)->btnTransmitir->click(); });
    for (const auto &c : configuracoes) {
        SCOPED_TRACE(c.nome);
        QList<QPair<QString, QByteArray>> certificados;
        if (c.doEmitente)
            certificados << qMakePair(emitente, pki.ClientePfx);
        if (c.doCadastro)
            certificados << qMakePair(cadastro, pki.FilialPfx);
        std::optional<Estado> estado;
        for (const Acao &a : acoes) {
            SCOPED_TRACE(a.nome);
            // A state each action finds as its own, made again where an earlier one moved it.
            if (estado != a.estado || Coluna(u"xmlmdfe"_s, u"status"_s) == u"Cancelado"_s
                || (a.estado == Estado::Autorizado && Coluna(u"xmlmdfe"_s, u"status"_s) != u"Autorizado"_s)) {
                ASSERT_NO_FATAL_FAILURE(prepara(a.estado, certificados));
                estado = a.estado;
            }
            const QString antes = Coluna(u"xmlmdfe"_s, u"status"_s);
            const qsizetype pedidos = sefaz->Requisicoes().size();
            const qsizetype recebidas = sefaz->Servidor().Requisicoes().size();
            const qsizetype textos = m_respondedor.Textos().size();
            a.clica(Lista());
            const QString mensagem =
                m_respondedor.Textos().size() > textos ? SemCabecalhoDoManifesto(UltimoTexto()) : QString();
            // The list opened and worked as after a login: it found what it reads.
            for (const QString &texto : m_respondedor.Textos().mid(textos))
                EXPECT_FALSE(texto.contains(u"não encontrado"_s)) << texto.toStdString();
            const bool tem = a.daChave ? c.doEmitente : c.doCadastro;
            const QString dono = a.daChave ? emitente : cadastro;
            if (!tem) {
                EXPECT_EQ(mensagem, SemCertificadoLista(dono, a.daChave));
                EXPECT_EQ(sefaz->Requisicoes().size(), pedidos);
                EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"status"_s), antes);
                continue;
            }
            EXPECT_FALSE(mensagem.contains(u"certificado"_s, Qt::CaseInsensitive)) << mensagem.toStdString();
            const QStringList usados = apresentados(recebidas);
            EXPECT_FALSE(usados.isEmpty());
            EXPECT_EQ(usados, QStringList(usados.size(), dono));
            EXPECT_EQ(Coluna(u"xmlmdfe"_s, u"status"_s), a.sucesso.isEmpty() ? antes : a.sucesso);
            if (qstrcmp(a.nome, "salvar_xml_do_encerramento") == 0) {
                EXPECT_TRUE(QFile::exists(destino + u"/110112"_s + Coluna(u"xmlmdfe"_s, u"idmdfe"_s)
                                          + u"01-procEventoMDFe.xml"_s));
            }
            // The closure's file fetched from the authority with that certificate (what the print
            // then makes of it is not this test's).
            if (a.estado == Estado::Encerrado) {
                ASSERT_TRUE(QFile::remove(ArquivoEvento(u"110112"_s, Coluna(u"xmlmdfe"_s, u"idmdfe"_s), 1)));
            }
        }
    }
}
