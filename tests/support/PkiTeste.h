#pragma once

#include <QByteArray>
#include <QString>

// A small PKI made by the tests, once per test program (its keys once per build), in a temporary folder:
// a CA, a server certificate for 127.0.0.1 and localhost, client PKCS#12 files with an
// ICP-Brasil CNPJ (modern and legacy encryption, one expired, one not yet valid, one without its key, one of
// another establishment of the same company, one of another company), three persons' (e-CPF), a
// second CA with its own server certificate, which clients trusting the first must refuse, and the
// test tax authority's own CA with the certificate the authority signs its answers with (valid for
// twenty years back, as the answers of the tests are dated in 2024) and another of that CA whose key
// may only encipher.
class TPkiTeste
{
public:
    static const TPkiTeste &Instancia();

    static constexpr const char *kSenha = "senha-teste";
    static constexpr const char *kCnpjCliente = "11222333000181";
    static constexpr const char *kRazaoCliente = "EMPRESA TESTE LTDA";
    static constexpr const char *kCnpjOutraEmpresa = "44555666000181";
    static constexpr const char *kCnpjFilial = "11222333000262"; // the client company's second establishment
    static constexpr const char *kCpfPessoa = "52998224725";
    static constexpr const char *kCpfOutraPessoa = "74697131401";
    static constexpr const char *kCpfMesmoPrefixo = "52998224059"; // kCpfPessoa's first eight digits

    QString Pasta;               // where the files below are
    QString ArquivoCA;           // PEM of the first CA
    QString ArquivoOutraCA;      // PEM of the second CA
    QByteArray CaPem;
    QByteArray ServidorCertPem, ServidorChavePem;           // first CA, 127.0.0.1
    QByteArray ServidorOutraCertPem, ServidorOutraChavePem; // second CA, 127.0.0.1
    QByteArray ClientePfx;        // AES, kSenha; valid for ten years
    QByteArray ClientePfxLegado;  // RC2 and 3DES, kSenha; same certificate
    QByteArray ClienteVencidoPfx; // expired yesterday
    QByteArray ClienteFuturoPfx;  // valid only from the day after tomorrow
    QByteArray ClienteRecemVencidoPfx; // expired a minute before this was made
    QByteArray SemChavePfx;       // the client certificate alone
    QByteArray OutraEmpresaPfx;   // another company's (kCnpjOutraEmpresa), same CA, kSenha
    QByteArray FilialPfx;         // the client company's other establishment (kCnpjFilial), same CA, kSenha
    // A person's e-CPF: kCpfPessoa only after the birth date in otherName 2.16.76.1.3.1; same CA, kSenha.
    QByteArray PessoaPfx;
    QByteArray OutraPessoaPfx;    // another person's, its CPF (kCpfOutraPessoa) only in the common name
    QByteArray PessoaMesmoPrefixoPfx; // a third person's, kCpfMesmoPrefixo as in PessoaPfx
    QString ArquivoCASefaz;       // PEM of the tax authority's CA
    QByteArray SefazPfx;          // the authority's signing certificate, kSenha
    QByteArray SefazCaPfx;        // its CA's own certificate and key, kSenha
    QByteArray SefazSoCifraPfx;   // of the authority's CA, its key usage keyEncipherment only, kSenha
    QString ArquivoClientePfx;
    QString ArquivoClienteCertPem; // the client certificate, for command-line checks
    QString ArquivoClienteChavePem; // its key, unencrypted, for command-line signing
    QString SerieCliente;          // hexadecimal, upper case
    QString SerieVencido;

private:
    TPkiTeste();
};
