from fastapi import APIRouter, Body, Depends
from starlette.status import HTTP_201_CREATED

from app.models.schemas.users import UserInCreate, UserInLogin, UserInResponse

router = APIRouter()


@router.post("/login", response_model=UserInResponse, name="auth:login")
async def login(user_login: UserInLogin = Body(..., embed=True, alias="user")):
    return await authenticate(user_login)


@router.post(
    "",
    status_code=HTTP_201_CREATED,
    response_model=UserInResponse,
    name="auth:register",
)
async def register(user_create: UserInCreate = Body(..., embed=True, alias="user")):
    return await create_user(user_create)
