#pragma once

// The digest kinds of the signing facade: what CalcHash computes and what a signature
// template declares.
enum TAlgoritmoHash { dgstMD2, dgstMD4, dgstMD5, dgstRIPEMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

// How CalcHash gives its result: the raw bytes as 8-bit text, lower-case hexadecimal, or Base64.
enum TFormatoHash { outBytes, outHexadecimal, outBase64 };
