#include "qxCiotEnderecoUsado.h"

#include "qxCiotAnttTransporte.h"

#include "DTO.Ciot.h"
#include "DTO.CiotConfiguracao.h"
#include "http/HttpCliente.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
bool IguaisEndereco(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool ProducaoEndereco(const QString &ambiente)
{
    return IguaisEndereco(ambiente, u"Producao"_s);
}

// The address compared: without user information, surrounding blanks and trailing "/", the
// scheme and host (everything before the path) in lower case. Nothing else is touched, so no
// two texts that a client could send to different places compare equal.
QString FormaComparada(const QString &url)
{
    QString t = EnderecoSemCredenciais(url.trimmed());
    while (t.endsWith(u'/'))
        t.chop(1);
    const qsizetype esquema = t.indexOf(u"://"_s);
    const qsizetype inicio = esquema < 0 ? 0 : esquema + 3;
    qsizetype fim = inicio;
    while (fim < t.size() && t.at(fim) != u'/' && t.at(fim) != u'?' && t.at(fim) != u'#')
        ++fim;
    return t.first(fim).toLower() + t.sliced(fim);
}
} // namespace

bool MesmoEnderecoCiot(const QString &a, const QString &b)
{
    const QString x = FormaComparada(a);
    return !x.isEmpty() && x == FormaComparada(b);
}

QString RecusaDoEnderecoUsado(const TCiot &ciot, const TCiotConfiguracao *configuracao,
                              const TEnderecosAgenciaCiot &enderecos)
{
    // Only the agency route sends to a row's address; the provider route takes its addresses
    // from the service-address list.
    if (ciot.Ambiente_usado.trimmed().isEmpty() || !IguaisEndereco(ciot.Rota_usada.trimmed(), u"ANTT"_s)
        || ciot.Url_usada.trimmed().isEmpty())
        return {};
    const bool producao = ProducaoEndereco(ciot.Ambiente_usado);
    QStringList conhecidos{producao ? enderecos.Producao : enderecos.Homologacao};
    if (configuracao && IguaisEndereco(configuracao->Rota.trimmed(), u"ANTT"_s)
        && ProducaoEndereco(configuracao->Ambiente) == producao)
        conhecidos << configuracao->Url_customizada;
    for (const QString &conhecido : conhecidos)
        if (MesmoEnderecoCiot(conhecido, ciot.Url_usada))
            return {};
    const QString numero = ciot.Numero_ciot.trimmed();
    const QString quem = numero.isEmpty() ? u"A operação %1 foi declarada"_s.arg(ciot.Id_operacao.trimmed())
                                          : u"O CIOT %1 foi declarado"_s.arg(numero);
    return u"%1 no endereço %2, que não consta da configuração dos serviços nem da configuração CIOT para a rota"
           u" ANTT em %3. Nada foi enviado.\r\nSe esse for o endereço da ANTT, informe-o em URL customizada na"
           u" configuração CIOT e tente de novo."_s
        .arg(quem, EnderecoSemCredenciais(ciot.Url_usada.trimmed()), producao ? u"Producao"_s : u"Homologacao"_s);
}
