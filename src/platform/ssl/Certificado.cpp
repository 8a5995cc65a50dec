/*
 * Opens a PKCS#12 file into a certificate with its key and chain, reads names, numbers and dates
 * out of X.509, signs and digests bytes through OpenSSL, and judges whether a certificate may sign
 * at a given moment. DePfx builds the object: it loads the algorithm providers, takes ownership of
 * the parsed parts and fills m_dados through DadosDoX509, which DadosDoCertificadoDer shares for
 * bare DER. The providers are process-wide, while OpenSSL's error queue belongs to the thread.
 * Failures surface as ESSLException, except that MotivoCertificadoNaoConfiavel returns its reason
 * as text.
 */
#include "Certificado.h"

#include "util/FiltroTexto.h"

#include <QFile>
#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {
// One overload per OpenSSL type lets a single deleter serve PtrOpenSsl; a type without its own
// overload here does not compile.
struct LivreOpenSsl
{
    void operator()(BIO *b) const { BIO_free_all(b); }
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
    void operator()(X509 *x) const { X509_free(x); }
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
    void operator()(GENERAL_NAMES *g) const { GENERAL_NAMES_free(g); }
    void operator()(X509_STORE *s) const { X509_STORE_free(s); }
    void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); }
};
template<typename T>
using PtrOpenSsl = std::unique_ptr<T, LivreOpenSsl>;
// A certificate stack owns its elements here, so the pop_free form releases each X509 and then the
// stack; freeing the stack alone would leak the certificates.
struct PilhaX509Livre
{
    void operator()(STACK_OF(X509) *s) const { sk_X509_pop_free(s, X509_free); }
};
using PilhaX509 = std::unique_ptr<STACK_OF(X509), PilhaX509Livre>;

// BIO_get_mem_data only lends a pointer into the BIO's buffer; the bytes are copied out so the
// result outlives the BIO.
QByteArray DoBio(BIO *bio)
{
    char *dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    return QByteArray(dados, int(n));
}

// Gives an invalid QDateTime for a missing or unreadable time. The null test comes first because
// ASN1_TIME_to_tm takes null to mean the current time.
QDateTime ParaQDateTime(const ASN1_TIME *t)
{
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 is January
    // 2025.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

QString NomeComum(const X509_NAME *nome)
{
    // Searching from -1 starts at the first entry, so the first common name wins when there are
    // several; a negative result means there is none.
    const int pos = X509_NAME_get_index_by_NID(nome, NID_commonName, -1);
    if (pos < 0)
        return {};
    const ASN1_STRING *valor = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, pos));
    unsigned char *utf8 = nullptr;
    // Converts from whatever string type the name was encoded in, into a buffer OpenSSL allocates
    // and this function must free.
    const int n = ASN1_STRING_to_UTF8(&utf8, valor);
    if (n < 0)
        return {};
    const QString texto = QString::fromUtf8(reinterpret_cast<char *>(utf8), n);
    OPENSSL_free(utf8);
    return texto;
}

QString NomeRfc2253(const X509_NAME *nome)
{
    PtrOpenSsl<BIO> bio(BIO_new(BIO_s_mem()));
    // Without ESC_MSB the bytes above 127 stay plain UTF-8, which fromUtf8 then reads; with it an
    // "ã" would come out as the text "\C3\A3".
    X509_NAME_print_ex(bio.get(), nome, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    return QString::fromUtf8(DoBio(bio.get()));
}

// The value of the certificate's subject-alternative-name otherName of that OID, as text; empty
// when it has none.
QString OutroNomeDoCertificado(X509 *x, const char *oid)
{
    PtrOpenSsl<GENERAL_NAMES> nomes(static_cast<GENERAL_NAMES *>(
        X509_get_ext_d2i(x, NID_subject_alt_name, nullptr, nullptr)));
    // A certificate without the extension leaves nomes null, and the loop does not run.
    for (int i = 0; nomes && i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
        const GENERAL_NAME *g = sk_GENERAL_NAME_value(nomes.get(), i);
        if (g->type != GEN_OTHERNAME)
            continue;
        char tipo[64] = {};
        // The last argument, 1, asks for the dotted number even when OpenSSL knows a name for the
        // OID, so the text can be compared with oid.
        OBJ_obj2txt(tipo, sizeof tipo, g->d.otherName->type_id, 1);
        if (qstrcmp(tipo, oid) != 0)
            continue;
        const ASN1_TYPE *v = g->d.otherName->value;
        // The value may be encoded as any of these string types, which share the asn1_string
        // member; another type is passed over.
        if (v->type == V_ASN1_OCTET_STRING || v->type == V_ASN1_UTF8STRING
            || v->type == V_ASN1_PRINTABLESTRING || v->type == V_ASN1_IA5STRING) {
            const ASN1_STRING *s = v->value.asn1_string;
            const QString texto = QString::fromLatin1(
                reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
            // A blank value does not end the search: a later entry with the same OID may still
            // supply the text.
            if (!texto.trimmed().isEmpty())
                return texto.trimmed();
        }
    }
    return {};
}

// The digits a common name ends with after a ":" ("NAME:CNPJ", "NAME:CPF"), when there are that many.
QString SufixoDoNome(const QString &cn, int digitos)
{
    // The ":" must stand right before the digits, so the count is exact: with 11 asked,
    // "NOME:12345678901" gives 12345678901, but a 14-digit suffix gives nothing. Trailing blanks
    // are tolerated.
    const QRegularExpression sufixo(u":(\\d{%1})\\s*$"_s.arg(digitos));
    const auto m = sufixo.match(cn);
    return m.hasMatch() ? m.captured(1) : QString();
}

// ICP-Brasil puts the company's CNPJ in a subject-alternative-name otherName
// 2.16.76.1.3.3; older certificates only in the common name ("NAME:CNPJ").
QString CnpjDoCertificado(X509 *x, const QString &cn)
{
    const QString cnpj = OutroNomeDoCertificado(x, "2.16.76.1.3.3");
    return cnpj.isEmpty() ? SufixoDoNome(cn, 14) : cnpj;
}

// A person's certificate (e-CPF) holds the CPF in otherName 2.16.76.1.3.1: the birth date in
// 8 digits, then the 11 of the CPF; older ones only in the common name ("NAME:CPF").
QString CpfDoCertificado(X509 *x, const QString &cn)
{
    static const QRegularExpression dadosPessoa(u"^\\d{8}(\\d{11})"_s);
    // "0101198012345678901" skips the 8 digits 01011980 and captures 12345678901; whatever follows
    // is ignored. A missing or shorter value falls back to the common name.
    const auto m = dadosPessoa.match(OutroNomeDoCertificado(x, "2.16.76.1.3.1"));
    return m.hasMatch() ? m.captured(1) : SufixoDoNome(cn, 11);
}
// Borrows cert and frees only what it allocates. Fields the certificate lacks stay empty or, for
// dates, invalid, so callers must test them before relying on them.
TDadosCertificado DadosDoX509(X509 *cert)
{
    TDadosCertificado dados;
    const ASN1_INTEGER *serie = X509_get0_serialNumber(cert);
    if (BIGNUM *bn = ASN1_INTEGER_to_BN(serie, nullptr)) {
        char *hex = BN_bn2hex(bn);
        dados.NumeroSerie = QString::fromLatin1(hex).toUpper();
        OPENSSL_free(hex);
        BN_free(bn);
    }
    dados.Subject = NomeRfc2253(X509_get_subject_name(cert));
    const QString cn = NomeComum(X509_get_subject_name(cert));
    dados.CNPJ = CnpjDoCertificado(cert, cn);
    dados.CPF = CpfDoCertificado(cert, cn);
    dados.RazaoSocial = cn.contains(u':') ? cn.section(u':', 0, 0) : cn;
    dados.Emissor = NomeComum(X509_get_issuer_name(cert));
    dados.DataInicio = ParaQDateTime(X509_get0_notBefore(cert));
    dados.DataVencimento = ParaQDateTime(X509_get0_notAfter(cert));
    return dados;
}
} // namespace

// The OpenSSL handles stay out of the header. cadeia holds the file's other certificates and may
// be null.
struct TCertificado::Private
{
    PtrOpenSsl<EVP_PKEY> chave;
    PtrOpenSsl<X509> cert;
    PilhaX509 cadeia;
};

bool CertificadoDoEmitente(const TDadosCertificado &Certificado, const QString &Documento)
{
    const auto letrasEDigitos = [](const QString &texto) { return SomenteLetrasENumeros(texto).toUpper(); };
    const QString documento = letrasEDigitos(Documento);
    // The length picks the rule. An 11-character document is compared whole with the CPF and never
    // reaches the CNPJ test; an empty certificate CPF cannot match it.
    if (documento.size() == 11)
        return letrasEDigitos(Certificado.CPF) == documento;
    const QString cnpj = letrasEDigitos(Certificado.CNPJ);
    // Documents 12345678000100 and 12345678000200 share the root 12345678, so one certificate
    // serves both. Requiring 14 on both sides keeps an empty or partial number from matching by
    // its first characters.
    return documento.size() == 14 && cnpj.size() == 14 && cnpj.left(8) == documento.left(8);
}

void CarregarProvedoresOpenSSL()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        // Loading any provider explicitly stops OpenSSL from loading the default one by itself, so
        // it is loaded here beside the legacy one.
        static OSSL_PROVIDER *padrao = OSSL_PROVIDER_load(nullptr, "default");
        // Older PKCS#12 files use RC2 or 3DES; without this provider they do not open.
        static OSSL_PROVIDER *legado = OSSL_PROVIDER_load(nullptr, "legacy");
        // A missing legacy provider is tolerated: its load errors are dropped so they do not turn
        // up in a later message.
        ERR_clear_error();
        std::atexit([] {
            if (legado)
                OSSL_PROVIDER_unload(legado);
            if (padrao)
                OSSL_PROVIDER_unload(padrao);
        });
    });
}

QString MensagemOpenSSL()
{
    // ERR_get_error removes the oldest entry and returns 0 once the queue is empty, so a second
    // call right after gives an empty text. It must run on the thread that failed, before anything
    // clears the queue.
    QStringList partes;
    while (const unsigned long erro = ERR_get_error()) {
        char texto[256];
        ERR_error_string_n(erro, texto, sizeof texto);
        partes << QString::fromLatin1(texto);
    }
    return partes.join(u"; "_s);
}

TCertificado::TCertificado() : d(std::make_unique<Private>()) {}
// Defined here, where Private is complete, because unique_ptr needs the full type to destroy it.
TCertificado::~TCertificado() = default;

std::unique_ptr<TCertificado> TCertificado::DePfx(const QByteArray &pfx, const QByteArray &senha)
{
    CarregarProvedoresOpenSSL();
    // Drops leftovers from earlier calls, so the detail in the exception concerns this file alone.
    ERR_clear_error();
    PtrOpenSsl<BIO> bio(BIO_new_mem_buf(pfx.constData(), int(pfx.size())));
    PtrOpenSsl<PKCS12> p12(d2i_PKCS12_bio(bio.get(), nullptr));
    EVP_PKEY *chave = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *cadeia = nullptr;
    if (!p12 || PKCS12_parse(p12.get(), senha.constData(), &chave, &cert, &cadeia) != 1) {
        const QString detalhe = MensagemOpenSSL();
        throw ESSLException(u"Senha do certificado inválida ou arquivo PFX corrompido."_s
                            + (detalhe.isEmpty() ? QString() : u"\r\n"_s + detalhe));
    }
    // From here c owns the key, certificate and chain, so each throw below frees them. The
    // constructor is private, which rules out make_unique.
    std::unique_ptr<TCertificado> c(new TCertificado);
    c->d->chave.reset(chave);
    c->d->cert.reset(cert);
    c->d->cadeia.reset(cadeia);
    // PKCS12_parse returns a certificate in cert only when it pairs it with the key; without a key
    // the certificates land in cadeia. That case must be told apart before the plain "no
    // certificate" one.
    if (!cert && !chave && c->d->cadeia && sk_X509_num(c->d->cadeia.get()) > 0)
        throw ESSLSemChavePrivada(u"Certificado sem chave privada."_s);   // a certificate alone
    if (!cert)
        throw ESSLException(u"Arquivo PFX sem certificado."_s);
    if (!chave || X509_check_private_key(cert, chave) != 1) {
        // A mismatched key leaves an entry in the queue, which would otherwise show up in a later
        // message.
        ERR_clear_error();
        throw ESSLSemChavePrivada(u"Certificado sem chave privada."_s);
    }

    c->m_dados = DadosDoX509(cert);
    return c;
}

TDadosCertificado DadosDoCertificadoDer(const QByteArray &der)
{
    CarregarProvedoresOpenSSL();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_X509 moves p past the bytes it consumed, so p reaches the end only when der holds
    // exactly one certificate; a single trailing byte is refused.
    PtrOpenSsl<X509> cert(d2i_X509(nullptr, &p, long(der.size())));
    // The whole text is the certificate: nothing before or after it.
    if (!cert || p != reinterpret_cast<const unsigned char *>(der.constData()) + der.size()) {
        ERR_clear_error();
        throw ESSLException(u"O certificado não é um certificado X.509 válido."_s);
    }
    return DadosDoX509(cert.get());
}

// The tests run from the certificate itself to its chain, and the first that fails gives the
// reason; an empty result means acceptance.
QString MotivoCertificadoNaoConfiavel(const QByteArray &der, const QString &arquivoCA, const QDateTime &momento)
{
    CarregarProvedoresOpenSSL();
    ERR_clear_error();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    PtrOpenSsl<X509> cert(d2i_X509(nullptr, &p, long(der.size())));
    if (!cert || p != reinterpret_cast<const unsigned char *>(der.constData()) + der.size()) {
        ERR_clear_error();
        return u"o certificado não é um certificado X.509 válido"_s;
    }
    if (X509_check_ca(cert.get()) != 0)
        return u"o certificado é de uma autoridade certificadora, não de quem assina"_s;
    // When the key usage extension is absent OpenSSL reports every bit set, so such a certificate
    // passes; one that has it needs at least one of the two bits.
    if ((X509_get_key_usage(cert.get()) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0)
        return u"o uso de chave do certificado não permite assinaturas"_s;

    PtrOpenSsl<X509_STORE> confiaveis(X509_STORE_new());
    const QByteArray arquivo = QFile::encodeName(arquivoCA);
    // The store starts empty, so a given file replaces the system's roots instead of adding to
    // them.
    const bool carregou = arquivoCA.isEmpty() ? X509_STORE_set_default_paths(confiaveis.get()) == 1
                                              : X509_STORE_load_file(confiaveis.get(), arquivo.constData()) == 1;
    if (!carregou) {
        const QString detalhe = MensagemOpenSSL();
        return u"as autoridades confiáveis de \"%1\" não puderam ser lidas (%2)"_s.arg(arquivoCA, detalhe);
    }
    // The context borrows the store and the certificate; declared after them, it is destroyed
    // first.
    PtrOpenSsl<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
    // The null last argument offers no untrusted intermediates, so any intermediate CA must be in
    // the store along with the root.
    if (!ctx || X509_STORE_CTX_init(ctx.get(), confiaveis.get(), cert.get(), nullptr) != 1) {
        ERR_clear_error();
        return u"a cadeia do certificado não pôde ser conferida"_s;
    }
    // Validity is judged at momento, not now: a signature made while the certificate was valid
    // still passes after it expires.
    X509_STORE_CTX_set_time(ctx.get(), 0, time_t(momento.toSecsSinceEpoch()));
    if (X509_verify_cert(ctx.get()) == 1)
        return {};
    // This empties only the thread's queue; the verification result read next is kept in ctx.
    ERR_clear_error();
    const int erro = X509_STORE_CTX_get_error(ctx.get());
    const QString quando = momento.toUTC().toString(u"dd/MM/yyyy HH:mm:ss"_s) + u" UTC"_s;
    switch (erro) {
    case X509_V_ERR_CERT_NOT_YET_VALID: return u"o certificado ainda não valia em %1"_s.arg(quando);
    case X509_V_ERR_CERT_HAS_EXPIRED: return u"o certificado já tinha vencido em %1"_s.arg(quando);
    // These four come down to one reason for the user: the chain does not end at an authority in
    // the store.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return u"o certificado não é de uma autoridade certificadora confiável (emitido por \"%1\")"_s.arg(
            DadosDoX509(cert.get()).Emissor);
    default:
        return u"a cadeia do certificado não confere (%1)"_s.arg(
            QString::fromLatin1(X509_verify_cert_error_string(erro)));
    }
}

bool TCertificado::Vencido(const QDateTime &agora) const
{
    // Looks only at the end date: the exact final second still counts as valid, and an unreadable
    // date counts as not expired.
    return m_dados.DataVencimento.isValid() && m_dados.DataVencimento < agora;
}

QByteArray TCertificado::CertificadoDer() const
{
    unsigned char *der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, hence the copy and the
    // OPENSSL_free below.
    const int n = i2d_X509(d->cert.get(), &der);
    if (n <= 0)
        return {};
    QByteArray bytes(reinterpret_cast<char *>(der), n);
    OPENSSL_free(der);
    return bytes;
}

QByteArray TCertificado::CertificadoPem() const
{
    PtrOpenSsl<BIO> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), d->cert.get());
    for (int i = 0; d->cadeia && i < sk_X509_num(d->cadeia.get()); ++i)
        PEM_write_bio_X509(bio.get(), sk_X509_value(d->cadeia.get(), i));
    return DoBio(bio.get());
}

QByteArray TCertificado::ChavePrivadaPem() const
{
    PtrOpenSsl<BIO> bio(BIO_new(BIO_s_mem()));
    // The null cipher and passphrase are what leave the key unencrypted.
    if (PEM_write_bio_PrivateKey(bio.get(), d->chave.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw ESSLException(u"Não foi possível exportar a chave privada: %1"_s.arg(MensagemOpenSSL()));
    return DoBio(bio.get());
}

QByteArray TCertificado::Assinar(const QByteArray &dados, const char *digest) const
{
    PtrOpenSsl<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    size_t tamanho = 0;
    // The first EVP_DigestSign, with no output buffer, only asks for the largest size the
    // signature can take; the second one signs with the same context.
    if (!ctx || EVP_DigestSignInit_ex(ctx.get(), nullptr, digest, nullptr, nullptr, d->chave.get(), nullptr) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &tamanho,
                          reinterpret_cast<const unsigned char *>(dados.constData()), dados.size()) != 1)
        throw ESSLException(u"Erro ao assinar: %1"_s.arg(MensagemOpenSSL()));
    QByteArray assinatura(qsizetype(tamanho), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(assinatura.data()), &tamanho,
                       reinterpret_cast<const unsigned char *>(dados.constData()), dados.size()) != 1)
        throw ESSLException(u"Erro ao assinar: %1"_s.arg(MensagemOpenSSL()));
    // The second call sets tamanho to the bytes really written, which may be fewer than reserved.
    assinatura.resize(qsizetype(tamanho));
    return assinatura;
}

QByteArray TCertificado::Digest(const QByteArray &dados, const char *digest)
{
    // Being static, this can run before any certificate was opened, so it loads the providers
    // itself.
    CarregarProvedoresOpenSSL();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    PtrOpenSsl<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    // An unknown digest name yields null, which the init refuses, so it ends in the exception too.
    if (!ctx || EVP_DigestInit_ex2(ctx.get(), EVP_get_digestbyname(digest), nullptr) != 1
        || EVP_DigestUpdate(ctx.get(), dados.constData(), size_t(dados.size())) != 1
        || EVP_DigestFinal_ex(ctx.get(), md, &n) != 1)
        throw ESSLException(u"Erro ao calcular o resumo %1: %2"_s.arg(QLatin1StringView(digest), MensagemOpenSSL()));
    // md has room for the largest digest; n says how much was used, 20 bytes for SHA1 or 32 for
    // SHA256.
    return QByteArray(reinterpret_cast<char *>(md), int(n));
}

// Callers cast back to EVP_PKEY and X509, must not free them, and may use them only while this
// object lives.
void *TCertificado::ChaveNativa() const { return d->chave.get(); }
void *TCertificado::X509Nativo() const { return d->cert.get(); }
