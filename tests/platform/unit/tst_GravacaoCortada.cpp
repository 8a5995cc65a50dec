#include "EscritaCortada.h"
#include "PkiTeste.h"
#include "ZipTeste.h"
#include "ini/IniFile.h"
#include "ssl/RepositorioCertificados.h"
#include "util/PastaBase.h"
#include "zip/ZipArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace gravacao_cortada {
const TPkiTeste &Pki() { return TPkiTeste::Instancia(); }

QString Pfx() { return u"Certificados/"_s + Pki().SerieCliente + u".pfx"_s; }

// One writer of a kept file while the disk takes no file past `limite` bytes.
struct CasoEscritor
{
    const char *nome;
    QString arquivo;                     // under the base folder
    std::optional<QByteArray> antigo;    // what it holds before; none: no file
    rlim_t limite;
    std::function<void()> prepara;       // before the limit
    std::function<void()> acao;          // must fail
    std::function<void()> nadaRegistrado; // after: nothing holds the file as written
};

const QByteArray kSenhasCheias = "[Senhas]\r\nOUTRO=" + QByteArray(5000, 'x') + "\r\n";

std::vector<CasoEscritor> Casos()
{
    return {
    {"ini", u"config.ini"_s, QByteArray("[Geral]\r\nNome=antigo\r\n"), 4096, {},
     [] { IniFile(CaminhoBase(u"config.ini"_s)).WriteString(u"Geral"_s, u"Nome"_s, QString(6000, u'n')); }, {}},
    // The store's file is cut: the password is not kept either.
    {"certificado", Pfx(), QByteArray("pfx antigo"), 512, {},
     [] { TRepositorioCertificados().Importar(Pki().ClientePfx, TPkiTeste::kSenha); },
     [] {
         EXPECT_FALSE(TRepositorioCertificados().Senhas().Ler(u"Senhas"_s, Pki().SerieCliente));
     }},
    // The file lands whole but its password does not: the new file goes with it.
    {"senha_do_certificado", u"Certificados/senhas.ini"_s, kSenhasCheias, rlim_t(kSenhasCheias.size()), {},
     [] { TRepositorioCertificados().Importar(Pki().ClientePfx, TPkiTeste::kSenha); },
     [] {
         EXPECT_FALSE(QFileInfo::exists(CaminhoBase(Pfx())));
         EXPECT_TRUE(TRepositorioCertificados().Listar().isEmpty());
     }},
    {"extracao_zip", u"destino/programa.txt"_s, QByteArray("versão antiga"), 4096,
     [] { GravaZip(CaminhoBase(u"p.zip"_s), {{u"leia.txt"_s, "curto"}, {u"programa.txt"_s, BytesSemPadrao(8000)}}); },
     [] { ZipArquivo(CaminhoBase(u"p.zip"_s)).ExtraiTudo(CaminhoBase(u"destino"_s)); },
     // An entry before the one cut lands whole.
     [] { EXPECT_EQ(LeArquivo(CaminhoBase(u"destino/leia.txt"_s)), QByteArray("curto")); }},
    };
}

// A write the disk cuts leaves each kept file as it was and fails, naming the file and why.
TEST(GravacaoCortada, EscritoresDaPlataforma)
{
    ASSERT_LT(Pki().ClientePfx.size(), kSenhasCheias.size());
    for (const CasoEscritor &caso : Casos()) {
        SCOPED_TRACE(caso.nome);
        // Each case in an empty base folder.
        for (const QFileInfo &e : QDir(PastaBaseTeste()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            e.isDir() ? QDir(e.filePath()).removeRecursively() : QFile::remove(e.filePath());
        const QString arquivo = CaminhoBase(caso.arquivo);
        if (caso.antigo)
            PlantaArquivo(arquivo, *caso.antigo);
        if (caso.prepara)
            caso.prepara();
        QString mensagem;
        {
            LimiteTamanhoArquivo limite(caso.limite);
            mensagem = mensagemDe(caso.acao);
        }
        ConfereEscritaCortada(arquivo, caso.antigo, mensagem);
        if (caso.nadaRegistrado)
            caso.nadaRegistrado();
    }
}

// A secret's file is its owner's only, also one that was readable by others before.
TEST(GravacaoCortada, ArquivoDeSegredoFicaSoDoDono)
{
    const QString senhas = CaminhoBase(u"Certificados/senhas.ini"_s);
    PlantaArquivo(senhas, "[Senhas]\r\n");
    QFile::setPermissions(senhas, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    TRepositorioCertificados().Importar(Pki().ClientePfx, TPkiTeste::kSenha);
    for (const QString &arquivo : {senhas, CaminhoBase(Pfx())})
        EXPECT_EQ(QFile::permissions(arquivo) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions())
            << arquivo.toStdString();
}

} // namespace gravacao_cortada
