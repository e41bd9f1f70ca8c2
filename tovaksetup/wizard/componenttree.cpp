#include "componenttree.h"

const ComponentTreeRow ComponentTree[COMPONENT_TREE_ROWS] = {
    {20140, 20141, 3, 6},   // Resident protection
    {20001, 20002, 9, 10},  // User interface
    {20017, 20018, 19, 2},  // Professional Edition
    {20144, 20145, 26, 0},  // Instant Messaging
    {20148, 20149, 28, 0},  // P2P shield
    {20142, 20143, 25, 0},  // Internet Mail
    {20146, 20147, 27, 0},  // Outlook/Exchange
    {20196, 20197, 34, 0},  // The Bat!
    {20152, 20153, 30, 0},  // Standard shield
    {20003, 20004, 31, 0},  // Skins
    {20011, 20012, 21, 2},  // English language
    {20005, 20006, 23, 2},  // Czech language
    {20019, 20020, 25, 2},  // Spanish language
    {20025, 20026, 27, 2},  // Italian language
    {20031, 20032, 29, 2},  // Polish language
    {20037, 20038, 31, 2},  // Dutch language
    {20049, 20050, 33, 2},  // German language
    {20043, 20044, 35, 2},  // Portuguese language
    {20061, 20062, 37, 2},  // Hungarian language
    {20017, 20018, 1, 0},   // Professional Edition
    {20150, 20151, 29, 0},  // Script blocking
    {20013, 20014, 7, 0},   // English language extension
    {20015, 20016, 17, 0},  // English help
    {20007, 20008, 5, 0},   // Czech language extension
    {20009, 20010, 15, 0},  // Czech help
    {20021, 20022, 8, 0},   // Spanish language extension
    {20023, 20024, 18, 0},  // Spanish help
    {20027, 20028, 11, 0},  // Italian language extension
    {20029, 20030, 21, 0},  // Italian help
    {20033, 20034, 13, 0},  // Polish language extension
    {20035, 20036, 23, 0},  // Polish help
    {20039, 20040, 6, 0},   // Dutch language extension
    {20041, 20042, 16, 0},  // Dutch help
    {20051, 20052, 9, 0},   // German language extension
    {20053, 20054, 19, 0},  // German help
    {20045, 20046, 14, 0},  // Portuguese language extension
    {20047, 20048, 24, 0},  // Portuguese help
    {20063, 20064, 10, 0},  // Hungarian language extension
    {20065, 20066, 20, 0},  // Hungarian help
};
