/*
 * Registers the banks by calling one function for each, named by the bank's number. The calls do
 * not follow numeric order: 707 comes first, 237 second and 637 last. Sorting them would change
 * the registration sequence.
 */
#include "module/bank_slips/banks/gbBanco_p.h"

void RegistraClassesBancos() {
  // The order in which the module has always registered them.
  RegistraTgbBanco707();
  RegistraTgbBanco237();
  RegistraTgbBanco001();
  RegistraTgbBanco004();
  RegistraTgbBanco275();
  RegistraTgbBanco356();
  RegistraTgbBanco033();
  RegistraTgbBanco341();
  RegistraTgbBanco453();
  RegistraTgbBanco422();
  RegistraTgbBanco399();
  RegistraTgbBanco479();
  RegistraTgbBanco409();
  RegistraTgbBanco347();
  RegistraTgbBanco653();
  RegistraTgbBanco745();
  RegistraTgbBanco748();
  RegistraTgbBanco756();
  RegistraTgbBanco104();
  RegistraTgbBanco246();
  RegistraTgbBanco212();
  RegistraTgbBanco643();
  RegistraTgbBanco224();
  RegistraTgbBanco021();
  RegistraTgbBanco604();
  RegistraTgbBanco329();
  RegistraTgbBanco457();
  RegistraTgbBanco094();
  RegistraTgbBanco274();
  RegistraTgbBanco594();
  RegistraTgbBanco133();
  RegistraTgbBanco336();
  RegistraTgbBanco208();
  RegistraTgbBanco637();
}
