#pragma once

#include "Exception.h"

// Base of the exceptions of the generic units: failed strict code conversions and the
// fiscal-document framework.
class EZORoException : public Exception
{
public:
    using Exception::Exception;
};

// Every failure of the fiscal-document framework and of the components built on it.
class EREZaVOvException : public EZORoException
{
public:
    using EZORoException::EZORoException;
};

// The certificate has no usable private key.
class EREZaVOvExceptionNoPrivateKey : public EREZaVOvException
{
public:
    using EREZaVOvException::EREZaVOvException;
};

// A web-service call timed out.
class EREZaVOvExceptionTimeOut : public EREZaVOvException
{
public:
    using EREZaVOvException::EREZaVOvException;
};

// A number read for an enumeration that has no value of that number.
class EZORoConversaoEnumeradoException : public EZORoException
{
public:
    using EZORoException::EZORoException;
};
