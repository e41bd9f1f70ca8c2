/* Ids of the resource fixtures, shared by the scripts and the tests. */
#ifndef TESTS_COMPAT_RES_FIXTURE_IDS_H
#define TESTS_COMPAT_RES_FIXTURE_IDS_H

#define IDS_GREETING 1
#define IDS_TWO_LINES 2
#define IDS_EMPTY_SLOT 3   /* in block 1, but no string */
#define IDS_BLOCK_TWO 17
#define IDS_JAPANESE 20
#define IDR_PAYLOAD 100
#define IDD_SMALL 200

#endif
