/*
 * Keeps PKCS#12 certificates on disk and finds them again by serial number. The serial links the
 * two halves of an entry: the name of the .pfx file and the key of its password. Importar writes
 * both halves or undoes the first, Localizar joins them to open the certificate, and Listar goes
 * through Localizar for each file. Nothing is cached, so every lookup reads the disk.
 */
#include "RepositorioCertificados.h"

#include "util/GravacaoArquivoApoio.h"
#include "util/PastaBase.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Stored passwords are found by this section name, so changing it would orphan them.
const QString kSecao = u"Senhas"_s;

// A serial number that names a file inside the store folder.
bool SerieSegura(const QString &serie)
{
    // The serial becomes part of a path: "12/3" or ".." could lead out of the folder, and an empty
    // one would name just ".pfx".
    return !serie.isEmpty() && !serie.contains(u'/') && !serie.contains(u".."_s);
}
} // namespace

TRepositorioCertificados::TRepositorioCertificados(const QString &pasta)
    : m_pasta(pasta.isEmpty() ? CaminhoBase(u"Certificados"_s) : pasta)
{
}

// " 0a 1b " becomes "0A1B". Other white space, such as a tab, is removed only at the ends.
QString TRepositorioCertificados::NormalizarSerie(const QString &numeroSerie)
{
    QString s = numeroSerie;
    s.remove(u' ');
    return s.trimmed().toUpper();
}

TArquivoSenhas TRepositorioCertificados::Senhas() const
{
    return TArquivoSenhas(QDir(m_pasta).filePath(u"senhas.ini"_s));
}

void TRepositorioCertificados::FechaPasta() const
{
    if (const QString motivo = CriaPastaReservada(m_pasta); !motivo.isEmpty())
        throw ESSLException(MensagemPastaNaoCriada(m_pasta, motivo));
}

// Opening the PFX first means a wrong password stops the import before the store is touched. The
// serial is used as the certificate gives it, so it must already be in the form NormalizarSerie
// produces for Localizar to find it.
TDadosCertificado TRepositorioCertificados::Importar(const QByteArray &pfx, const QByteArray &senha)
{
    const auto cert = TCertificado::DePfx(pfx, senha);
    const QString serie = cert->Dados().NumeroSerie;
    FechaPasta();

    const QString caminho = QDir(m_pasta).filePath(serie + u".pfx"_s);
    // The file the store held, put back when the password cannot be kept with the new one.
    QFile atual(caminho);
    const std::optional<QByteArray> anterior =
        atual.open(QIODevice::ReadOnly) ? std::optional(atual.readAll()) : std::nullopt;
    atual.close();
    try {
        GravaArquivo(caminho, pfx, OpcoesSoDoDono());
    } catch (const EArquivoNaoGravado &e) {
        throw ESSLException(e.Message());
    }
    try {
        Senhas().Gravar(kSecao, serie, senha);
    } catch (const Exception &e) {
        QString desfeito;
        // With no earlier file the new one is removed; otherwise the earlier bytes are written
        // back. Either way the caller gets the password error.
        if (!anterior)
            QFile::remove(caminho);
        else
            GravaArquivo(caminho, *anterior, desfeito, OpcoesSoDoDono());
        throw ESSLException(e.Message());
    }
    return cert->Dados();
}

std::unique_ptr<TCertificado> TRepositorioCertificados::Localizar(const QString &numeroSerie) const
{
    const QString serie = NormalizarSerie(numeroSerie);
    if (!SerieSegura(serie))
        return nullptr;
    QFile arquivo(QDir(m_pasta).filePath(serie + u".pfx"_s));
    if (!arquivo.exists())
        return nullptr;
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ESSLException(u"Não foi possível ler o certificado %1: %2"_s.arg(serie, arquivo.errorString()));
    // Without a stored password, an empty one is tried.
    return TCertificado::DePfx(arquivo.readAll(), Senhas().Ler(kSecao, serie).value_or(QByteArray()));
}

QList<TDadosCertificado> TRepositorioCertificados::Listar() const
{
    QList<TDadosCertificado> lista;
    const QStringList arquivos = ArquivosDaPasta(m_pasta, {u"*.pfx"_s});
    for (const QString &nome : arquivos) {
        try {
            // Dropping the four characters of ".pfx" turns "0A1B.pfx" into "0A1B". Localizar
            // normalises that name, so on a case-sensitive file system a file named in lower case
            // is not found and is left out.
            if (auto cert = Localizar(nome.chopped(4)))
                lista << cert->Dados();
        } catch (const ESSLException &) {
            // a file that no longer opens is simply not offered
        }
    }
    return lista;
}

// An unusable serial is ignored without error. The password is removed even when the file was
// already gone.
void TRepositorioCertificados::Remover(const QString &numeroSerie)
{
    const QString serie = NormalizarSerie(numeroSerie);
    if (!SerieSegura(serie))
        return;
    QFile::remove(QDir(m_pasta).filePath(serie + u".pfx"_s));
    Senhas().Remover(kSecao, serie);
}
