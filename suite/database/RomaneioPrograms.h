#pragma once
// Stand-ins of the shipping programs the loading report calls: the romaneio's agents and
// observations, the boxes it shipped and the shipment stock calculation.
namespace sqlengine {
class Registry;
}

namespace suite::database {

void registerRomaneioPrograms(sqlengine::Registry& registry);
// The card checkout's programs of TAVRO_VEN.PKG_PEDIDO (CheckoutPrograms.cpp).
void registerCheckoutPrograms(sqlengine::Registry& registry);
// The point of sale's NFC-e formatting programs of TAVRO_PDV (PdvPrograms.cpp).
void registerPdvPrograms(sqlengine::Registry& registry);

}  // namespace suite::database
