#pragma once

#include "component/RORuVUVO.h"
#include "motor/MailDFe.h"

#include <memory>

// The data module of the provider route: the CIOT component linked to a mail component
// (which this route does not use), with the component's settings of the route.
class TDMqxCiot
{
public:
    TDMqxCiot();
    ~TDMqxCiot();
    TDMqxCiot(const TDMqxCiot &) = delete;
    TDMqxCiot &operator=(const TDMqxCiot &) = delete;

    TMailDFe ZORoMail1;
    std::unique_ptr<TRORuVUVO> RORuVUVO1;
};
