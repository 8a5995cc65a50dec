/*
 * Builds a set of keys and certificates with OpenSSL and leaves them in TPkiTeste's fields as PEM
 * and PKCS#12 bytes, some also as files in a temporary folder. The first call of Instancia does
 * all the work: ChavesDoBuild supplies the keys, Certificado signs each certificate with its
 * issuer's key, and Pem, Pfx and Grava turn the results into bytes and files. An issuer therefore
 * has to exist before what it signs. A step checked by ExigePki throws when it fails, which leaves
 * no instance behind, and the next call of Instancia starts again.
 */
#include "PkiTeste.h"

#include "ssl/Certificado.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {
// One deleter for the OpenSSL types used here: the overload is chosen by the pointer's type, so
// Ptr<T> needs a new one for each type added.
struct Livre
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
    void operator()(X509 *x) const { X509_free(x); }
    void operator()(BIO *b) const { BIO_free_all(b); }
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};
template<typename T>
using Ptr = std::unique_ptr<T, Livre>;

void ExigePki(bool ok, const char *passo)
{
    if (!ok)
        throw std::runtime_error(std::string("PKI de teste: ") + passo);
}

Ptr<EVP_PKEY> NovaChave()
{
    Ptr<EVP_PKEY> chave(EVP_RSA_gen(2048));
    ExigePki(bool(chave), "gerar chave");
    return chave;
}

// The test PKI's keys, made once for every test program of a build and kept beside them (a key
// is the slow part, and what it signs changes nothing of the tests): the certificates are made
// again by each program, so their dates follow today. A missing or short file is made again.
std::vector<Ptr<EVP_PKEY>> ChavesDoBuild(int quantas)
{
    // The key file sits in the running program's own folder. When the link cannot be read the path
    // stays empty: the keys are then made for this process alone and saved nowhere.
    std::error_code erro;
    const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", erro);
    const QString arquivo = erro ? QString()
                                 : QString::fromStdString((programa.parent_path() / "pki-teste-chaves.pem").string());
    std::vector<Ptr<EVP_PKEY>> chaves;
    if (!arquivo.isEmpty()) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray pem = f.readAll();
            Ptr<BIO> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
            // Each call reads one key and moves the BIO past it, so the keys come back in the
            // order they were written. The constructor relies on that order only within one run.
            while (int(chaves.size()) < quantas) {
                Ptr<EVP_PKEY> chave(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
                if (!chave)
                    break;
                chaves.push_back(std::move(chave));
            }
            // Reading past the last key, or a damaged one, leaves an error in OpenSSL's queue,
            // where later code that looks at the queue would take it for its own.
            ERR_clear_error();
        }
    }
    if (int(chaves.size()) == quantas)
        return chaves;
    // It is all or nothing: with five keys found out of eight, the five are dropped and eight new
    // ones made, so the file is written whole again.
    chaves.clear();
    QByteArray pem;
    for (int i = 0; i < quantas; ++i) {
        chaves.push_back(NovaChave());
        Ptr<BIO> bio(BIO_new(BIO_s_mem()));
        PEM_write_bio_PrivateKey(bio.get(), chaves.back().get(), nullptr, nullptr, 0, nullptr, nullptr);
        char *dados = nullptr;
        // The pointer is into the BIO's own memory, which goes at the end of this turn of the
        // loop; append copies the bytes first.
        const long n = BIO_get_mem_data(bio.get(), &dados);
        pem.append(dados, int(n));
    }
    // Written whole under another name and then renamed: a program starting meanwhile reads the
    // old file or the new one, never half of one.
    QSaveFile f(arquivo);
    if (!arquivo.isEmpty() && f.open(QIODevice::WriteOnly)) {
        // The keys are written without encryption, so the file is closed to other users before the
        // first byte goes in.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(pem);
        // A failed save costs only time, since the keys are returned from memory. When two
        // programs save at once the last rename stays, and each goes on with the keys it made.
        f.commit();
    }
    return chaves;
}

void Extensao(X509 *cert, X509 *emissor, int nid, const char *valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context gives the extension code both certificates: "hash" is worked out from the
    // subject's public key and "keyid" is copied from the issuer's key identifier. The public key
    // must therefore be set before, and the issuer must already have its identifier.
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    ExigePki(ext, valor);
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Borrowed pointers: the caller keeps both alive until Certificado returns. Both null asks for a
// self-signed certificate.
struct Emissor
{
    X509 *cert;
    EVP_PKEY *chave;
};

// A certificate valid from diasInicio to diasFim (days from now), signed by the issuer
// (self-signed when emissor.cert is null).
Ptr<X509> Certificado(EVP_PKEY *chave, const char *cn, long serie, long diasInicio, long diasFim,
                      Emissor emissor, const char *san, bool ca,
                      const char *usoChave = "critical,digitalSignature,keyEncipherment")
{
    Ptr<X509> cert(X509_new());
    // The field counts from zero, so 2 means X.509 version 3, the one that may carry extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serie);
    // Days become seconds from now: -1 gives 86400 seconds ago, and 3650 gives 315360000 ahead,
    // which still fits a 32-bit long.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), diasInicio * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), diasFim * 86400);
    X509_set_pubkey(cert.get(), chave);
    X509_NAME *nome = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Teste"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    // A self-signed certificate is its own issuer, so its subject name must be complete before it
    // is copied as the issuer's name below.
    X509 *assinante = emissor.cert ? emissor.cert : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(assinante));
    if (ca) {
        Extensao(cert.get(), assinante, NID_basic_constraints, "critical,CA:TRUE");
        Extensao(cert.get(), assinante, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        Extensao(cert.get(), assinante, NID_basic_constraints, "CA:FALSE");
        Extensao(cert.get(), assinante, NID_key_usage, usoChave);
        Extensao(cert.get(), assinante, NID_ext_key_usage, "serverAuth,clientAuth");
    }
    Extensao(cert.get(), assinante, NID_subject_key_identifier, "hash");
    if (emissor.cert)
        Extensao(cert.get(), assinante, NID_authority_key_identifier, "keyid");
    if (san)
        Extensao(cert.get(), assinante, NID_subject_alt_name, san);
    // Signing comes last because the signature covers all that was set above; any later change
    // calls for signing again.
    ExigePki(X509_sign(cert.get(), emissor.chave ? emissor.chave : chave, EVP_sha256()) > 0, "assinar certificado");
    return cert;
}

QByteArray Pem(X509 *cert)
{
    Ptr<BIO> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char *dados = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &dados);
    return QByteArray(dados, int(n));
}

QByteArray Pem(EVP_PKEY *chave)
{
    Ptr<BIO> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), chave, nullptr, nullptr, 0, nullptr, nullptr);
    char *dados = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &dados);
    return QByteArray(dados, int(n));
}

// The key may be null, which gives a file with certificates only. When there is a key,
// PKCS12_create fails unless it matches the certificate.
QByteArray Pfx(EVP_PKEY *chave, X509 *cert, X509 *ca, bool legado)
{
    STACK_OF(X509) *cadeia = sk_X509_new_null();
    sk_X509_push(cadeia, ca);
    // The old form encrypts the certificates with 40-bit RC2, which OpenSSL 3 keeps in its legacy
    // provider; without that provider loaded this file cannot be made.
    const int nidChave = legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : NID_aes_256_cbc;
    const int nidCert = legado ? NID_pbe_WithSHA1And40BitRC2_CBC : NID_aes_256_cbc;
    Ptr<PKCS12> p12(PKCS12_create(TPkiTeste::kSenha, "teste", chave, cert, cadeia, nidChave, nidCert,
                                  0, 0, 0));
    // Frees the stack alone: the CA certificate in it still belongs to the caller.
    sk_X509_free(cadeia);
    ExigePki(bool(p12), legado ? "PKCS#12 legado" : "PKCS#12");
    unsigned char *der = nullptr;
    // Given a null pointer, i2d_PKCS12 allocates the buffer itself, so it is released with
    // OPENSSL_free once copied.
    const int n = i2d_PKCS12(p12.get(), &der);
    QByteArray bytes(reinterpret_cast<char *>(der), n);
    OPENSSL_free(der);
    return bytes;
}

// BN_bn2hex writes whole bytes, so a leading zero is kept: serial 0x0BAD gives "0BAD", not "BAD".
QString SerieHex(X509 *cert)
{
    BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    char *hex = BN_bn2hex(bn);
    const QString s = QString::fromLatin1(hex).toUpper();
    OPENSSL_free(hex);
    BN_free(bn);
    return s;
}

void Grava(const QString &caminho, const QByteArray &bytes)
{
    QFile arquivo(caminho);
    ExigePki(arquivo.open(QIODevice::WriteOnly) && arquivo.write(bytes) == bytes.size(), "gravar arquivo");
}
} // namespace

const TPkiTeste &TPkiTeste::Instancia()
{
    static const TPkiTeste pki;
    return pki;
}

TPkiTeste::TPkiTeste()
{
    CarregarProvedoresOpenSSL();
    // Static, so the folder and its files last until the program ends and are removed then.
    static QTemporaryDir pasta;
    Pasta = pasta.path();

    // The index fixes each key's holder, so a new holder needs a higher count here. Asking for
    // nine would find a file of eight too short and make all of them again.
    std::vector<Ptr<EVP_PKEY>> chaves = ChavesDoBuild(8);
    auto chaveCa = std::move(chaves[0]);
    auto ca = Certificado(chaveCa.get(), "AC Teste Pandrivel", 1, -1, 3650, {nullptr, nullptr}, nullptr, true);
    auto chaveOutra = std::move(chaves[1]);
    auto outraCa = Certificado(chaveOutra.get(), "AC Estranha", 1, -1, 3650, {nullptr, nullptr}, nullptr, true);

    auto chaveServidor = std::move(chaves[2]);
    const char *san = "IP:127.0.0.1,DNS:localhost";
    auto servidor = Certificado(chaveServidor.get(), "127.0.0.1", 2, -1, 3650, {ca.get(), chaveCa.get()}, san, false);
    // Key, name, serial and addresses are the same as in the certificate above; only the issuer
    // differs, so a client that refuses this one does so because of who signed it.
    auto servidorOutra = Certificado(chaveServidor.get(), "127.0.0.1", 2, -1, 3650,
                                     {outraCa.get(), chaveOutra.get()}, san, false);

    auto chaveCliente = std::move(chaves[3]);
    const QByteArray cn = QByteArray(kRazaoCliente) + ':' + kCnpjCliente;
    // The CNPJ is written in the otherName as well as after the colon in the common name, so a
    // reader can find it in either place.
    const QByteArray sanCliente = "otherName:2.16.76.1.3.3;UTF8:" + QByteArray(kCnpjCliente);
    auto cliente = Certificado(chaveCliente.get(), cn.constData(), 0x1A2B3C4DL, -1, 3650,
                               {ca.get(), chaveCa.get()}, sanCliente.constData(), false);
    auto vencido = Certificado(chaveCliente.get(), cn.constData(), 0x0BADL, -400, -1,
                               {ca.get(), chaveCa.get()}, sanCliente.constData(), false);
    auto futuro = Certificado(chaveCliente.get(), cn.constData(), 0x0BAEL, 2, 400, {ca.get(), chaveCa.get()},
                              sanCliente.constData(), false);
    // Expired a minute before it was made: still the same day for a while.
    auto recemVencido = Certificado(chaveCliente.get(), cn.constData(), 0x0BAFL, -1, 0, {ca.get(), chaveCa.get()},
                                    sanCliente.constData(), false);
    // Certificado counts in whole days, and 0 would mean now, so the end is moved sixty seconds
    // back afterwards. That breaks the signature already made over the old date, hence the second
    // signing.
    X509_gmtime_adj(X509_getm_notAfter(recemVencido.get()), -60);
    ExigePki(X509_sign(recemVencido.get(), chaveCa.get(), EVP_sha256()) > 0, "assinar certificado");

    const QByteArray cnOutra = "OUTRA EMPRESA LTDA:" + QByteArray(kCnpjOutraEmpresa);
    const QByteArray sanOutra = "otherName:2.16.76.1.3.3;UTF8:" + QByteArray(kCnpjOutraEmpresa);
    auto chaveOutraEmpresa = std::move(chaves[4]);
    auto outraEmpresa = Certificado(chaveOutraEmpresa.get(), cnOutra.constData(), 0x5E6F7AL, -1, 3650,
                                    {ca.get(), chaveCa.get()}, sanOutra.constData(), false);

    // Another establishment of the client company; two persons: an e-CPF with the CPF only where
    // ICP-Brasil writes it (birth date, CPF, NIS, RG and its issuer), an older one with the CPF
    // only in the name. Whose a signature is comes from its certificate: keys are shared, as the
    // expired certificate shares the client's, to spare the time of making them.
    const QByteArray cnFilial = QByteArray(kRazaoCliente) + ':' + kCnpjFilial;
    // 11222333000262 and the client's 11222333000181 share their first eight digits, which name
    // the company; the rest tells the establishments apart.
    const QByteArray sanFilial = "otherName:2.16.76.1.3.3;UTF8:" + QByteArray(kCnpjFilial);
    auto filial = Certificado(chaveCliente.get(), cnFilial.constData(), 0x7A8B9CL, -1, 3650, {ca.get(), chaveCa.get()},
                              sanFilial.constData(), false);
    const QByteArray cnPessoa = "PESSOA TESTE";
    // The fields have fixed widths and no separators: eight digits of birth date, then eleven of
    // CPF, so the CPF is found by position, starting at offset 8. The common name has none.
    const QByteArray sanPessoa = "otherName:2.16.76.1.3.1;OCTETSTRING:15031980" + QByteArray(kCpfPessoa) + "00000000000"
        + "000000012345678" + "SSPSP     ";
    auto chavePessoa = std::move(chaves[5]);
    auto pessoa = Certificado(chavePessoa.get(), cnPessoa.constData(), 0x3C4D5EL, -1, 3650, {ca.get(), chaveCa.get()},
                              sanPessoa.constData(), false);
    // A third person whose CPF begins with the first one's eight digits.
    const QByteArray sanMesmoPrefixo = "otherName:2.16.76.1.3.1;OCTETSTRING:02021975" + QByteArray(kCpfMesmoPrefixo)
        + "00000000000" + "000000087654321" + "SSPSP     ";
    // 52998224725 and 52998224059 part at the ninth digit. A comparison of eight digits, enough
    // for two CNPJs of one company, would take these two persons for the same one.
    auto mesmoPrefixo = Certificado(chavePessoa.get(), "PESSOA PARECIDA", 0x3C4D60L, -1, 3650,
                                    {ca.get(), chaveCa.get()}, sanMesmoPrefixo.constData(), false);
    const QByteArray cnOutraPessoa = "OUTRA PESSOA:" + QByteArray(kCpfOutraPessoa);
    // A null san leaves the extension out, so the common name is the only place where this CPF can
    // be found.
    auto outraPessoa = Certificado(chavePessoa.get(), cnOutraPessoa.constData(), 0x3C4D5FL, -1, 3650,
                                   {ca.get(), chaveCa.get()}, nullptr, false);
    // The tax authority's CA and signing certificate, from twenty years back.
    auto chaveCaSefaz = std::move(chaves[6]);
    // The CA has to start as early as the certificate it issues: a chain checked at a past date
    // needs both valid on that day.
    auto caSefaz = Certificado(chaveCaSefaz.get(), "AC Teste SEFAZ", 1, -7300, 3650, {nullptr, nullptr}, nullptr, true);
    auto chaveSefaz = std::move(chaves[7]);
    auto sefaz = Certificado(chaveSefaz.get(), "SEFAZ VIRTUAL TESTE", 0x5EFA2L, -7300, 3650,
                             {caSefaz.get(), chaveCaSefaz.get()}, nullptr, false);
    // It shares the key of the certificate above, so a signature made with it verifies as a
    // calculation; only the key usage shows that it was not meant for signing.
    auto sefazSoCifra = Certificado(chaveSefaz.get(), "SEFAZ SO CIFRA", 0x5EFA3L, -7300, 3650,
                                    {caSefaz.get(), chaveCaSefaz.get()}, nullptr, false, "critical,keyEncipherment");

    CaPem = Pem(ca.get());
    SefazPfx = Pfx(chaveSefaz.get(), sefaz.get(), caSefaz.get(), false);
    SefazCaPfx = Pfx(chaveCaSefaz.get(), caSefaz.get(), caSefaz.get(), false);
    SefazSoCifraPfx = Pfx(chaveSefaz.get(), sefazSoCifra.get(), caSefaz.get(), false);
    // The server's own certificate goes first and its issuer after it, the order TLS sends them
    // in. CaPem must already be filled.
    ServidorCertPem = Pem(servidor.get()) + CaPem;
    ServidorChavePem = Pem(chaveServidor.get());
    ServidorOutraCertPem = Pem(servidorOutra.get()) + Pem(outraCa.get());
    ServidorOutraChavePem = ServidorChavePem;
    ClientePfx = Pfx(chaveCliente.get(), cliente.get(), ca.get(), false);
    ClientePfxLegado = Pfx(chaveCliente.get(), cliente.get(), ca.get(), true);
    ClienteVencidoPfx = Pfx(chaveCliente.get(), vencido.get(), ca.get(), false);
    ClienteFuturoPfx = Pfx(chaveCliente.get(), futuro.get(), ca.get(), false);
    ClienteRecemVencidoPfx = Pfx(chaveCliente.get(), recemVencido.get(), ca.get(), false);
    // Without a key the file still opens with the same password and shows the client's
    // certificate, but nothing can be signed with it.
    SemChavePfx = Pfx(nullptr, cliente.get(), ca.get(), false);
    OutraEmpresaPfx = Pfx(chaveOutraEmpresa.get(), outraEmpresa.get(), ca.get(), false);
    FilialPfx = Pfx(chaveCliente.get(), filial.get(), ca.get(), false);
    PessoaPfx = Pfx(chavePessoa.get(), pessoa.get(), ca.get(), false);
    OutraPessoaPfx = Pfx(chavePessoa.get(), outraPessoa.get(), ca.get(), false);
    PessoaMesmoPrefixoPfx = Pfx(chavePessoa.get(), mesmoPrefixo.get(), ca.get(), false);
    SerieCliente = SerieHex(cliente.get());
    SerieVencido = SerieHex(vencido.get());

    const QDir dir(Pasta);
    ArquivoCA = dir.filePath(QStringLiteral("ca.pem"));
    ArquivoOutraCA = dir.filePath(QStringLiteral("outra-ca.pem"));
    ArquivoCASefaz = dir.filePath(QStringLiteral("ca-sefaz.pem"));
    ArquivoClientePfx = dir.filePath(QStringLiteral("cliente.pfx"));
    ArquivoClienteCertPem = dir.filePath(QStringLiteral("cliente.pem"));
    ArquivoClienteChavePem = dir.filePath(QStringLiteral("cliente-chave.pem"));
    Grava(ArquivoCA, CaPem);
    Grava(ArquivoOutraCA, Pem(outraCa.get()));
    Grava(ArquivoCASefaz, Pem(caSefaz.get()));
    Grava(ArquivoClientePfx, ClientePfx);
    Grava(ArquivoClienteCertPem, Pem(cliente.get()));
    // This key is written without a password, into the temporary folder that goes away with the
    // program.
    Grava(ArquivoClienteChavePem, Pem(chaveCliente.get()));
}
