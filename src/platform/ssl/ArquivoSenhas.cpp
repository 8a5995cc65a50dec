/*
 * Keeps passwords as Base64 text in an INI file, with each operation opening its own IniFile on
 * the stored path, so nothing read is held between calls.
 */
#include "ArquivoSenhas.h"

#include "Exception.h"
#include "ini/IniFile.h"
#include "util/GravacaoArquivo.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

std::optional<QByteArray> TArquivoSenhas::Ler(const QString &secao, const QString &chave) const
{
    const IniFile senhas(m_caminho);
    // Tells a missing key from an empty stored password, which comes back as an empty array.
    if (!senhas.ValueExists(secao, chave))
        return std::nullopt;
    return QByteArray::fromBase64(senhas.ReadString(secao, chave).toLatin1());
}

void TArquivoSenhas::Gravar(const QString &secao, const QString &chave, const QByteArray &senha)
{
    const QString pasta = QFileInfo(m_caminho).absolutePath();
    // A folder made for it is its owner's only.
    if (const QString motivo = CriaPastaGravacao(pasta, PapelDaPasta::DoPrograma); !motivo.isEmpty())
        throw Exception(MensagemPastaNaoCriada(pasta, motivo));
    IniFile senhas(m_caminho);
    senhas.SetOwnerOnly(true);
    // Base64 lets any bytes, even zeros or line breaks, fit one INI value: "abc" becomes "YWJj".
    senhas.WriteString(secao, chave, QString::fromLatin1(senha.toBase64()));
}

void TArquivoSenhas::Remover(const QString &secao, const QString &chave)
{
    IniFile senhas(m_caminho);
    // Set before the change, as in Gravar, so the saved file stays owner-only.
    senhas.SetOwnerOnly(true);
    senhas.DeleteKey(secao, chave);
}
