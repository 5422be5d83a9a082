package common

import "gorm.io/gorm"

var DB *gorm.DB

func Init() *gorm.DB {
	return DB
}
