#pragma once
// A developer's switch for the start-up update check of a built plug-in.

namespace QN
{
/** When the host's environment holds QN_UPDATE_SERVICE_ENDPOINT with an http(s) URL on
    this machine (127.0.0.1, localhost or [::1]), the update checks of this plug-in module
    post there instead of to the publisher's service. Anything else in the variable is
    ignored. Only the address changes: the token and salt sent and the key an answer must
    be signed with stay the product's, so such a service sees the requests but cannot make
    the plug-in accept an answer the publisher did not sign. Hosted tests point every built
    plug-in at their local server this way. Call before the module's first processor. */
void useLocalUpdateServiceWhenAsked();
} // namespace QN
