/* wexlan.h - the whole public interface of vuvoriz, the wexlan format library. */
#ifndef WEXLAN_H
#define WEXLAN_H

#include "wexlan_core.h"
#include "wexlan_scalar.h"
#include "wexlan_bigint.h"
#include "wexlan_bigfloat.h"
#include "wexlan_time.h"
#include "wexlan_units.h"
#include "wexlan_dom.h"
#include "wexlan_writer.h"
#include "wexlan_reader.h"
#include "wexlan_stream.h"

#endif /* WEXLAN_H */
